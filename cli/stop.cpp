/*
 * Turns the three stop signals into one flag that the handler sets and the wait loop tests. The
 * constructor saves the previous handlers in gOld and the destructor puts them back. Hold comes
 * before WaitUntil, which sleeps under the mask that Hold fills.
 */
#include "cli/stop.h"

#include <sys/select.h>
#include <time.h>

#include <csignal>

namespace cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopCount = 3;

volatile std::sig_atomic_t gStopRequested = 0;
sigset_t gWaitMask;
struct sigaction gOld[kStopCount];

void OnStopSignal(int) {
    gStopRequested = 1;
}

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

StopSignals::StopSignals() {
    gStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kStopCount; ++i) sigaction(kStopSignals[i], &action, &gOld[i]);
}

void StopSignals::Hold() {
    const sigset_t stops = StopSet();
    sigprocmask(SIG_BLOCK, &stops, &gWaitMask);
    // The process may have started with a stop signal already blocked; left in this mask, it could
    // never end a wait.
    for (int s : kStopSignals) sigdelset(&gWaitMask, s);
}

StopSignals::~StopSignals() {
    const sigset_t stops = StopSet();
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);  // a pending stop reaches our handler
    for (int i = 0; i < kStopCount; ++i) sigaction(kStopSignals[i], &gOld[i], nullptr);
}

bool StopRequested() {
    return gStopRequested != 0;
}

double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void WaitUntil(double deadline) {
    while (gStopRequested == 0) {
        const double left = deadline - MonotonicSeconds();
        if (left <= 0.0) return;
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(left);
        timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9);
        // Swapping the mask and going to sleep are one atomic step, so a stop that arrives after
        // the loop's test still ends the sleep.
        pselect(0, nullptr, nullptr, nullptr, &timeout, &gWaitMask);
    }
}

}  // namespace cli
