// The command tree's table: every header with its handlers (commands.cpp), as tree.cpp
// matches and runs them. Inside scpi/ only.
#pragma once

#include <cstddef>
#include <string>

#include "scpi/parser.h"
#include "scpi/session.h"

namespace scpi {

// What a handler works on: the client's session, the command as parsed, the tick count when
// it first ran, and where a query's answer goes.
struct Context {
    Session& s;
    const Unit& u;
    long since;
    std::string* answer;
    Instrument& inst() { return s.instrument(); }
};
using Handler = int (*)(Context&);

// What one header does. `set` and `query` are null where the header has no such form.
struct Entry {
    const char* pattern;   // "SOURce:VOLTage[:LEVel]": optional nodes in brackets
    Handler set;
    Handler query;
    bool port;             // reaches the port: refused before one is chosen
    bool settingQuery;     // the query changes the port too (*TST?): needs control
};

extern const Entry kCommon[];
extern const std::size_t kCommonCount;
extern const Entry kTree[];
extern const std::size_t kTreeCount;

}  // namespace scpi
