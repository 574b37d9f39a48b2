// pinwork-completion PROGRAM OUTPUT: writes the bash completion script of PROGRAM (pinwork or
// pinwork-cli) to OUTPUT. Run by the build, so that the installed scripts follow the option
// tables.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/completion.h"
#include "platform/io/machine_ports.h"

int main(int argc, char* argv[]) {
    if (argc != 3 || (std::string(argv[1]) != "pinwork" && std::string(argv[1]) != "pinwork-cli")) {
        std::fprintf(stderr, "Usage: pinwork-completion pinwork|pinwork-cli OUTPUT\n");
        return 2;
    }
    const std::string script = cli::BashCompletion(argv[1], MachineHasKernelPorts());
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "pinwork-completion: cannot create %s: %s\n", argv[2],
                     std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
    const int closeErrno = std::fclose(out) == 0 ? 0 : errno;
    if (!written || closeErrno != 0) {
        std::fprintf(stderr, "pinwork-completion: cannot write %s: %s\n", argv[2],
                     std::strerror(closeErrno != 0 ? closeErrno : EIO));
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
