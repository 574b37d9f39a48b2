/*
 * Holds one verbosity level for the whole process; a note is printed and flushed at once only
 * while it is above zero.
 */
#include "platform/core/verbose.h"

#include <cstdio>

#include "platform/core/messages.h"

namespace {
int level = 0;
}  // namespace

void SetVerbose(int on) { level = on; }

bool VerboseOn() { return level > 0; }

int VerboseLevel() { return level; }

void VerboseNote(const std::string& text) {
    if (level > 0) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(), text.c_str());
        std::fflush(stderr);
    }
}
