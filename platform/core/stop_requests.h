// A monotonic clock and the operator's request to stop a long run: on POSIX systems SIGINT
// (Ctrl-C), SIGTERM (kill, timeout) and SIGHUP (the terminal or ssh session goes away); on
// Windows Ctrl-C, Ctrl-Break and closing the console window.
//
// While a StopRequests object lives, a stop request does not end the process: it is noted,
// ends any WaitUntil under way at once, and is seen by requested(). The run then ends after
// the work under way, so that every row and the trace file are complete.
#pragma once

struct pollfd;

// Seconds on a clock that only goes forward, from an arbitrary origin.
double MonotonicSeconds();

class StopRequests {
public:
    // Installs the stop handler for the life of the object. Until Hold(), a stop signal on a
    // POSIX system interrupts a call that blocks (the open of a FIFO as the trace file, say),
    // which then fails.
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // From here on a request that comes while the run works is kept until the run waits
    // (WaitUntil) or ends, never lost.
    void Hold();

    bool requested() const;
    // Sleeps until `deadline` (MonotonicSeconds) or a stop request, whichever comes first.
    void WaitUntil(double deadline) const;
    // poll() that a stop request ends as it ends WaitUntil (POSIX systems only): returns
    // what poll returns, -1 with EINTR for a stop.
    int Poll(pollfd* fds, unsigned long count, int timeoutMs) const;
};
