// A monotonic clock and the operator's request to stop a long run (Ctrl-C, or SIGTERM from
// kill or timeout on POSIX systems; Ctrl-C, Ctrl-Break or closing the console on Windows).
//
// While a StopRequests object lives, a stop request does not end the process: it is noted,
// ends any WaitUntil under way at once, and is seen by requested(). A request that comes
// while no wait is under way is kept for the next check, never lost.
#pragma once

// Seconds on a clock that only goes forward, from an arbitrary origin.
double MonotonicSeconds();

class StopRequests {
public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    bool requested() const;
    // Sleeps until `deadline` (MonotonicSeconds) or a stop request, whichever comes first.
    void WaitUntil(double deadline) const;
};
