// pinwork-cli: the parallel port and its converters from the command line. No panels, no Qt.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/run.h"
#include "platform/core/process.h"

int main(int argc, char* argv[]) {
    ReserveStandardStreams();
    IgnoreWriteSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = cli::RunCli(args, stdout, stderr);
    if (status == cli::kExitBrokenPipe) {
        // The reader of the output has gone and the trace is complete: end as a program in a
        // pipeline does when its reader stops early.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    return status;
}
