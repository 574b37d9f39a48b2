#include "platform/core/verbose.h"

#include <cstdio>

namespace {
bool verbose = false;
}  // namespace

void SetVerbose(bool on) { verbose = on; }

bool VerboseOn() { return verbose; }

void VerboseNote(const std::string& text) {
    if (verbose) {
        std::fprintf(stderr, "pinwork: %s\n", text.c_str());
        std::fflush(stderr);
    }
}
