// Stop requests on POSIX systems: SIGINT, SIGTERM and SIGHUP.
#include "platform/core/stop_requests.h"

#include <poll.h>
#include <time.h>

#include <csignal>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopCount = 3;

volatile std::sig_atomic_t gStopRequested = 0;
sigset_t gWaitMask;                  // the signal mask inside WaitUntil: the stops let through
struct sigaction gOld[kStopCount];  // the handlers before the object took them over

void OnStopSignal(int) {
    gStopRequested = 1;
}

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

StopRequests::StopRequests() {
    gStopRequested = 0;
    sigprocmask(SIG_SETMASK, nullptr, &gWaitMask);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kStopCount; ++i) sigaction(kStopSignals[i], &action, &gOld[i]);
}

// The stop signals are blocked from here on and let through only inside ppoll, so one that
// arrives between two waits ends the next wait at once instead of being lost before it.
void StopRequests::Hold() {
    const sigset_t stops = StopSignalSet();
    sigprocmask(SIG_BLOCK, &stops, &gWaitMask);
    for (int s : kStopSignals) sigdelset(&gWaitMask, s);
}

StopRequests::~StopRequests() {
    const sigset_t stops = StopSignalSet();
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);  // a pending stop reaches our handler
    for (int i = 0; i < kStopCount; ++i) sigaction(kStopSignals[i], &gOld[i], nullptr);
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
        // ppoll with no descriptors is a timed wait under the wait mask, as pselect is; it is
        // used because ThreadSanitizer does not see pselect as a blocking call and would hold
        // the stop signal's handler back until the wait after it.
        ppoll(nullptr, 0, &timeout, &gWaitMask);
    }
}

int StopRequests::Poll(pollfd* fds, unsigned long count, int timeoutMs) const {
    if (gStopRequested != 0) return 0;
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    return ppoll(fds, static_cast<nfds_t>(count), timeoutMs < 0 ? nullptr : &timeout,
                 &gWaitMask);
}
