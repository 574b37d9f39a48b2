// Process set-up shared by the panel program and pinwork-cli.
#pragma once

// A standard stream that the program was started without (closed, as with `>&-`) is taken by
// /dev/null opened read-only, so that no file the program opens later (the trace, a port's
// device) lands on descriptor 0, 1 or 2 and receives what is meant for the terminal; a write
// to such a stream fails with EBADF and is reported like any other failed write.
void ReserveStandardStreams();

// SIGPIPE and SIGXFSZ are ignored: a write to a pipe whose reader has gone, or beyond the
// file-size limit, then fails with EPIPE or EFBIG where the program reports it, instead of
// ending the program before it can complete its trace file.
void IgnoreWriteSignals();
