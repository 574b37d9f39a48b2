// pinwork-cli serve in the Windows build, which has no TCP server yet.
#include <cstdio>

#include "cli/serve.h"

namespace cli {

int RunServe(const Request&, const StopRequests&, std::FILE*, std::FILE* err) {
    std::fprintf(err, "pinwork-cli: serve: this Windows build has no SCPI server; run "
                      "pinwork-cli serve on Linux\n");
    return 1;
}

}  // namespace cli
