// Reading the values of command-line options: shared by the engine's options, the settings
// of plug-in backends and pinwork-cli, so that a number or an option is written the same
// way everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A number as people write port addresses and register values: 888, 0x378, 378h and, with
// `allowBinary`, 0b1010; no sign, no spaces; at most `max`.
bool ParseNumber(const std::string& text, bool allowBinary, unsigned long max,
                 unsigned long* value);

// True when `arg` is the option `name`, alone or as name=value.
bool IsOption(const std::string& arg, const std::string& name);

// The value of the option `name` at args[*i]: from "--name=value", or from the next argument
// for "--name value" (*i then moves onto it). False when the value is missing.
bool TakeValue(const std::vector<std::string>& args, std::size_t* i, const std::string& name,
               std::string* value);

// Counts and times: plain decimal digits, at most `max`.
bool ParseDecimal(const std::string& text, unsigned long max, unsigned long* value);
