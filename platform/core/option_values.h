// Reading numbers as people type them: on the command line (the engine's options, the
// settings of plug-in backends, pinwork-cli) and in the panels' typed values, so that a
// number is written the same way everywhere and nothing else is taken.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A whole number as people write port addresses and register values, in exactly one of
// these forms: decimal digits (888), one 0x prefix and hex digits (0x378), hex digits and one
// h suffix (378h, 0A5h) and, with `allowBinary`, one 0b prefix and binary digits (0b1010).
// Any case of x, b and h. No sign, no spaces, no second prefix (0x0x378), no prefix with a
// suffix (0x378h); at most `max`.
bool ParseNumber(const std::string& text, bool allowBinary, unsigned long max,
                 unsigned long* value);

// Digits of `base` (2, 8, 10 or 16, either case) and nothing else, at least one; at most
// `max`.
bool ParseDigits(const std::string& text, int base, unsigned long max, unsigned long* value);

// Counts and times: plain decimal digits, at most `max`.
bool ParseDecimal(const std::string& text, unsigned long max, unsigned long* value);

// A voltage in decimal notation: an optional sign, digits with at most one decimal point
// (1, 1.25, .5, 2.), and an optional exponent (1e-3); finite and within the range of a
// double. No hexadecimal (0x1.4p0), no inf or nan, no spaces.
bool ParseDecimalVolts(const std::string& text, double* volts);
