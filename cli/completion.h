// Bash completion scripts of both programs, made from their option tables: every option,
// the words its value may be (--format text|csv|json, --trace-clock access|wall, the
// --control list, ...), files for --trace, pinwork-cli's commands, each command's own options
// and operands.
#pragma once

#include <string>

namespace cli {

// The script for `program` ("pinwork" or "pinwork-cli"). With `kernelPorts`, --port also
// offers the kernel's device files (/dev/parportN), except on a line with --bench.
std::string BashCompletion(const std::string& program, bool kernelPorts);

}  // namespace cli
