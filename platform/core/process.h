// Process set-up shared by the panel program and pinwork-cli, one file per system:
// posix/process.cpp and win/process.cpp.
#pragma once

#include <cstdio>
#include <functional>

// A standard stream that the program was started without (closed, as with `>&-`) is taken by
// /dev/null opened read-only, so that no file the program opens later (the trace, a port's
// device) lands on descriptor 0, 1 or 2 and receives what is meant for the terminal; a write
// to such a stream fails with EBADF and is reported like any other failed write.
void ReserveStandardStreams();

// SIGPIPE and SIGXFSZ are ignored: a write to a pipe whose reader has gone, or beyond the
// file-size limit, then fails with EPIPE or EFBIG where the program reports it, instead of
// ending the program before it can complete its trace file.
void IgnoreWriteSignals();

// Ends the process as a program in a pipeline ends when the reader of its output stopped
// early: by SIGPIPE on POSIX systems, so that the shell sees it. Windows has no such signal:
// there it returns, and the program exits with its status.
void EndAsBrokenPipe();

// Whether `stream` goes to a terminal (a console on Windows), where a person reads each line
// as it comes; a pipe, a file or the null device is not one.
bool IsTerminal(std::FILE* stream);

// Calls `start` with every signal that can be blocked blocked in the calling thread, and
// restores the mask after it. A thread that `start` creates inherits the mask, so a helper
// thread never takes a stop signal, which the program's own thread must see (a signal taken
// by a helper would not end the main thread's wait). Windows has no such signals: there it
// only calls `start`.
void StartWithSignalsBlocked(const std::function<void()>& start);
