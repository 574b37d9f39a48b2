// Stop requests on POSIX systems: SIGINT and SIGTERM.
#include "platform/core/stop_requests.h"

#include <sys/select.h>
#include <time.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t gStopRequested = 0;

void OnStopSignal(int) {
    gStopRequested = 1;
}

sigset_t StopSignalSet() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    return stops;
}

// What the handlers and the signal mask were before the object took them over.
struct Saved {
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
    sigset_t waitMask{};
};

Saved gSaved;

}  // namespace

double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The stop signals are blocked outside WaitUntil and let through only inside pselect, so one
// that arrives between two waits ends the next wait at once instead of being lost before it.
StopRequests::StopRequests() {
    gStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &gSaved.oldInt);
    sigaction(SIGTERM, &action, &gSaved.oldTerm);
    const sigset_t stops = StopSignalSet();
    sigprocmask(SIG_BLOCK, &stops, &gSaved.waitMask);
    sigdelset(&gSaved.waitMask, SIGINT);
    sigdelset(&gSaved.waitMask, SIGTERM);
}

StopRequests::~StopRequests() {
    const sigset_t stops = StopSignalSet();
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);  // a pending stop reaches our handler
    sigaction(SIGINT, &gSaved.oldInt, nullptr);
    sigaction(SIGTERM, &gSaved.oldTerm, nullptr);
}

bool StopRequests::requested() const {
    return gStopRequested != 0;
}

void StopRequests::WaitUntil(double deadline) const {
    while (gStopRequested == 0) {
        const double left = deadline - MonotonicSeconds();
        if (left <= 0.0) return;
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(left);
        timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9);
        pselect(0, nullptr, nullptr, nullptr, &timeout, &gSaved.waitMask);
    }
}
