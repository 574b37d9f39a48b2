// pinwork-cli's own option rows, for the parser (args.cpp): each row with what taking it
// does to the request, and the words of the values that the rows and the operands share.
#pragma once

#include <string>
#include <vector>

#include "cli/args.h"

namespace cli {

// One option of pinwork-cli: its row and what taking it does to the request (whose command is
// known by then). `value` is "" for a flag.
struct ToolRow {
    OptionDef def;
    void (*take)(const std::string& value, Request* r, std::string* error);
};

// The tool's own options, in the order the help lists them (ToolOptionTable).
const std::vector<ToolRow>& ToolRows();

// `text` in lower case.
std::string Lower(std::string text);
// Sets the control line `name` (strobe, autofeed, init, select-in; any case). False: none.
bool SetLine(const std::string& name, ControlLines* lines);
// The fault of a voltage that is none: "WHAT: "VALUE" is no voltage (...)".
std::string NoVolts(const std::string& what, const std::string& value);

}  // namespace cli
