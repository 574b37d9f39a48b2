// pinwork-cli as a whole, callable from main and from tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/args.h"

namespace cli {

// Runs one command line (without the program name). Returns the exit status: 0 done, 1 a
// port or converter fault (one line on `err`), 2 a usage error (the usage text on `err`).
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Converter-mode ticks at the request's interval until its count is reached or SIGINT or
// SIGTERM arrives; every row is written and flushed before the next tick. The port must be
// open. Returns 0, or 1 when a row could not be written.
int RunMonitor(const Request& request, std::FILE* out, std::FILE* err);

// The synopsis printed with a usage error, and the full help.
const char* UsageText();
std::string HelpText();

}  // namespace cli
