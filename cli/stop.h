// How a run of pinwork-cli is stopped from outside: SIGINT (Ctrl-C), SIGTERM (kill, timeout)
// and SIGHUP (the terminal or ssh session goes away) end it cleanly, after the work under way,
// so that every row and the trace file are complete.
#pragma once

namespace cli {

// Installs the stop handler for the life of the object. Hold() then blocks the stop signals:
// one that arrives while the run works is kept until the run waits (WaitUntil) or ends.
// Before Hold(), a stop signal interrupts a call that blocks (the open of a FIFO as the trace
// file, say), which then fails.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    void Hold();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// A stop signal has arrived.
bool StopRequested();

// Sleeps until `deadline` (monotonic seconds) or a stop signal, whichever comes first. Only
// here can a stop signal arrive, so one that comes during a tick ends the wait that follows
// at once instead of being lost before it.
void WaitUntil(double deadline);

// The monotonic clock in seconds.
double MonotonicSeconds();

}  // namespace cli
