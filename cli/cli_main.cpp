// pinwork-cli: the parallel port and its converters from the command line. No panels, no Qt.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/run.h"

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunCli(args, stdout, stderr);
}
