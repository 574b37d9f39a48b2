// monitor: the operator panel's converter-mode timer, from the command line.
#include <sys/select.h>
#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/run.h"

namespace cli {
namespace {

volatile std::sig_atomic_t gStopRequested = 0;

void OnStopSignal(int) {
    gStopRequested = 1;
}

double Seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

timespec Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// Sleeps until `deadline` (monotonic seconds) or a stop signal. The stop signals are blocked
// outside this wait and let through only inside pselect, so one that arrives during a tick
// ends the wait that follows at once instead of being lost before it.
void WaitUntil(double deadline, const sigset_t& waitMask) {
    while (gStopRequested == 0) {
        const double left = deadline - Seconds(Now());
        if (left <= 0.0) return;
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(left);
        timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9);
        pselect(0, nullptr, nullptr, nullptr, &timeout, &waitMask);
    }
}

// Installs the stop handler for SIGINT and SIGTERM for the life of the object.
class StopSignals {
public:
    StopSignals() {
        gStopRequested = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigprocmask(SIG_BLOCK, &stops, &waitMask_);
        sigdelset(&waitMask_, SIGINT);
        sigdelset(&waitMask_, SIGTERM);
    }
    ~StopSignals() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigprocmask(SIG_UNBLOCK, &stops, nullptr);  // a pending stop reaches our handler
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const sigset_t& waitMask() const { return waitMask_; }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    sigset_t waitMask_{};
};

}  // namespace

int RunMonitor(const Request& request, std::FILE* out, std::FILE* err) {
    TickSettings settings;
    settings.dataBits = request.dataBits;
    settings.dacVolts = request.volts;
    settings.statusPins = request.statusPins;
    settings.controlPins = request.controlPins;
    settings.control = request.control;

    StopSignals signals;
    PrintMonitorHeader(out, request.format, request.statusPins, request.timestamps);
    const double start = Seconds(Now());
    const double interval = request.intervalMs / 1000.0;
    for (long n = 0; !request.count || n < *request.count; ++n) {
        // Ticks keep to a fixed schedule from the first one, so a long log does not drift.
        if (n > 0) WaitUntil(start + static_cast<double>(n) * interval, signals.waitMask());
        if (gStopRequested != 0) break;
        const double at = Seconds(Now()) - start;
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        const TickRow row = ConverterTick(settings);
        PrintMonitorRow(out, request.format, at, row, request.timestamps,
                        FormatWallClock(request.timestamps, wall.tv_sec, wall.tv_nsec));
        if (std::ferror(out)) {
            std::fprintf(err, "pinwork-cli: monitor: cannot write the rows (%s); stopped\n",
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

}  // namespace cli
