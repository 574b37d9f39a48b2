// One line of SCPI program text, split into its commands ("program message units") as the
// SCPI standard writes them:
//
//   line    := unit { ";" unit }
//   unit    := "*" NAME ["?"] [params]            a common command (*IDN?, *RST)
//            | [":"] NAME { ":" NAME } ["?"] [params]
//   params  := white param { "," param }
//   param   := number [suffix] | #H.. #B.. #Q.. | word | "string" | 'string'
//
// Names are case-insensitive and carried upper case; white space around units, commas and
// parameters is allowed. The parser knows no command: the tree (tree.h) gives the names
// their meaning. Pure: no port, no socket, no allocation beyond the units themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scpi {

// The longest name the standard allows a header node, and the bound on what the parser
// keeps of one line: its parameters per command and its commands per line.
inline constexpr std::size_t kMaxMnemonic = 12;
inline constexpr std::size_t kMaxParams = 8;
inline constexpr std::size_t kMaxUnits = 256;

struct Param {
    enum class Kind { kNumber, kWord, kString };
    Kind kind = Kind::kNumber;
    double number = 0.0;     // kNumber: the value, a suffix's multiplier applied
    bool nonDecimal = false; // kNumber written #H, #B or #Q: a whole number
    bool suffix = false;     // kNumber: a unit was written after it (V, MV, UV)
    std::string text;        // kWord: the word upper case; kString: its contents
};

struct Unit {
    bool common = false;            // *IDN?
    bool absolute = false;          // begins with ":" (resolved from the root)
    bool query = false;             // ends with "?"
    std::vector<std::string> nodes; // the header's names, upper case (for *IDN: "IDN")
    std::vector<Param> params;
    int error = 0;                  // a syntax fault (negative SCPI number); the line stops here
};

// The units of `line` (no newline in it), in order. A syntax fault ends the list with a unit
// whose `error` is set: what follows it on the line is not run.
std::vector<Unit> ParseLine(std::string_view line);

// The short form of a long name as the tree writes it: its leading upper-case letters and
// digits ("VOLTage" -> "VOLT").
std::string ShortForm(std::string_view longName);
// Whether `typed` (upper case) names the node `longName`: its short or its long form.
bool NameMatches(std::string_view longName, std::string_view typed);

}  // namespace scpi
