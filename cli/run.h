// pinwork-cli as a whole, callable from main and from tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/args.h"
#include "platform/core/stop_requests.h"

namespace cli {

// Runs one command line (without the program name). Returns the exit status: 0 done, 1 a
// port or converter fault (one line on `err`), 2 a usage error (the usage text on `err`).
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The exit status of a run whose standard output is a pipe that its reader has closed
// (`| head -n 3`): main then ends the process by SIGPIPE, as a shell expects of a program in
// a pipeline, once the trace is complete.
constexpr int kExitBrokenPipe = 128 + 13;

// After a write to `out` (errno as the write left it in `writeErrno`): 0 when it all went
// out; otherwise one line on `err` saying that the output of `what` (a command) could not be
// written and why, and 1
// (kExitBrokenPipe for a pipe without a reader, with nothing said).
int CheckOutput(std::FILE* out, std::FILE* err, const char* what, int writeErrno);

// Converter-mode ticks at the request's interval until its count is reached or `stop` is
// requested. To a terminal every row is written as it is made; otherwise the rows are
// gathered and written out before each wait (the trace too), when a buffer of them is full,
// every half second while ticks follow without a wait, and when the run ends. The port must be open. Returns 0, or the status of CheckOutput when a row could not be
// written, or 1 when the trace could not be written (said by RunCli as it ends the run).
int RunMonitor(const Request& request, const StopRequests& stop, std::FILE* out,
               std::FILE* err);

// --help: made from the tables of commands and options; it opens with kFirstExample, a
// command line that works with no hardware.
std::string HelpText();
extern const char* const kFirstExample;

}  // namespace cli
