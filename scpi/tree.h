// The command tree: every header the instrument knows, with what it does. docs/scpi.md
// lists it for users.
#pragma once

#include <string>
#include <vector>

#include "scpi/parser.h"
#include "scpi/session.h"

namespace scpi {

// Runs `unit` with its header resolved to `nodes` (the whole path from the root, upper
// case). Returns 0 and, for a query, its answer in *answer; a negative SCPI error (already
// queued with its detail, the event bit set); or kWait.
int Execute(Session& session, const Unit& unit, const std::vector<std::string>& nodes,
            long since, std::string* answer);

// Whether `nodes` name a header of the tree (any form), for resolving relative headers.
bool KnownHeader(const std::vector<std::string>& nodes, bool common);

// Volts as the instrument answers them: NR3, e.g. 1.249390E+00; not-a-number (an ADC that
// never answered) as SCPI's 9.91E+37.
std::string FormatVolts(double volts);
// The DAC code the set-point sends, as SetDAC converts it (truncated to 12 bits of 2.5 V
// over 4095 steps), and the volts that code stands for (2.5 V * code / 4096).
int DacCodeFor(double volts);
double DacVoltsOf(int code);

}  // namespace scpi
