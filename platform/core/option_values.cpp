/*
 * Checks typed numbers strictly and converts them. ParseNumber picks the base from the prefix or
 * suffix and leaves the digits to ParseDigits, which ParseDecimal also uses; ParseDecimalVolts
 * checks the form itself and lets strtod convert. The result is written only on success, so a
 * caller's value survives a refusal.
 */
#include "platform/core/option_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than the bases in use, so ParseDigits refuses the character.
    return 99;
}

bool StartsWith(const std::string& text, char second) {
    return text.size() >= 2 && text[0] == '0' &&
           std::tolower(static_cast<unsigned char>(text[1])) == second;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseDigits(const std::string& text, int base, unsigned long max, unsigned long* value) {
    if (text.empty()) return false;
    unsigned long v = 0;
    for (char c : text) {
        const int d = DigitValue(c);
        if (d >= base) return false;
        // v * base + d > max, without overflowing.
        const unsigned long digit = static_cast<unsigned long>(d);
        // For base 10 and max 65535, after 6553 a digit 5 passes, since 65530 / 10 is 6553, but 6
        // is refused, since 65529 / 10 is 6552. Testing digit > max first keeps max - digit from
        // wrapping.
        if (digit > max || v > (max - digit) / static_cast<unsigned long>(base)) {
            return false;
        }
        v = v * static_cast<unsigned long>(base) + digit;
    }
    *value = v;
    return true;
}

bool ParseNumber(const std::string& text, bool allowBinary, unsigned long max,
                 unsigned long* value) {
    // The prefix is tested first, so 0x378h reaches ParseDigits as 378h and fails on the h.
    if (StartsWith(text, 'x')) {
        return ParseDigits(text.substr(2), 16, max, value);
    }
    // An h suffix after hex digits only: 378h, and 0A5h as assemblers write a number that
    // starts with a letter (so 0B1h is B1h, not binary).
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        return ParseDigits(text.substr(0, text.size() - 1), 16, max, value);
    }
    if (allowBinary && StartsWith(text, 'b')) {
        return ParseDigits(text.substr(2), 2, max, value);
    }
    return ParseDigits(text, 10, max, value);
}

bool ParseDecimal(const std::string& text, unsigned long max, unsigned long* value) {
    return ParseDigits(text, 10, max, value);
}

bool ParseDecimalVolts(const std::string& text, double* volts) {
    // The form is checked here; strtod, which also takes hexadecimal, inf and nan, only
    // converts what passed.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point count together: .5 and 2. pass, a lone point does not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    if (i != text.size()) return false;
    // strtod sets errno but does not clear it, so an old ERANGE would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    *volts = v;
    return true;
}
