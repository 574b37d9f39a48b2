/*
 * Keeps the program name for stderr lines and shortens command-line text for messages.
 */
#include "platform/core/messages.h"

#include <cstddef>

namespace {
const char* gProgramName = "pinwork";
}  // namespace

void SetProgramName(const char* name) {
    // Only the pointer is stored, so the characters must stay valid.
    gProgramName = name;
}

const char* ProgramName() {
    return gProgramName;
}

std::string Shown(const std::string& text) {
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown) {
        return text;
    }
    std::size_t cut = kShown;
    // A 3-byte character at bytes 59 to 61 moves the cut back to 59.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a UTF-8 sequence
    }
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string Quoted(const std::string& text) {
    return "'" + Shown(text) + "'";
}
