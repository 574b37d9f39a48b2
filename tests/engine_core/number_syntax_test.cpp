// The one way numbers are written, on the command line and in the panels' typed values:
// a table of accepted and refused forms, each rule with a case on either side of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/option_values.h"

namespace {

struct NumberCase {
    const char* text;
    bool binary;         // allowBinary
    unsigned long max;
    long value;          // -1: refused; -2: ~0UL
};

TEST(NumberSyntax, WholeNumbersInExactlyOneForm) {
    const NumberCase kCases[] = {
        // Decimal digits.
        {"888", false, 0xFFFF, 888},      {"888 ", false, 0xFFFF, -1},
        {"007", false, 0xFFFF, 7},        {" 7", false, 0xFFFF, -1},
        {"0", false, 0xFFFF, 0},          {"", false, 0xFFFF, -1},
        {"12", false, 0xFFFF, 12},        {"+12", false, 0xFFFF, -1},
        {"12", false, 0xFFFF, 12},        {"-12", false, 0xFFFF, -1},
        {"1", false, 0xFFFF, 1},          {"1.0", false, 0xFFFF, -1},
        // One 0x prefix, any case, then hex digits.
        {"0x378", false, 0xFFFF, 0x378},  {"0x0x378", false, 0xFFFF, -1},
        {"0XaB", false, 0xFFFF, 0xAB},    {"0x0XAB", false, 0xFFFF, -1},
        {"0x0", false, 0xFFFF, 0},        {"0x", false, 0xFFFF, -1},
        {"0x00A5", false, 0xFFFF, 0xA5},  {"0x-5", false, 0xFFFF, -1},
        {"0xA5", false, 0xFFFF, 0xA5},    {"0x+5", false, 0xFFFF, -1},
        {"0xA5", false, 0xFFFF, 0xA5},    {"0xA5h", false, 0xFFFF, -1},  // prefix and suffix
        {"0xA5", false, 0xFFFF, 0xA5},    {"0xG5", false, 0xFFFF, -1},
        {"0xA5", false, 0xFFFF, 0xA5},    {"x5", false, 0xFFFF, -1},
        // One h suffix, any case, after hex digits; a leading 0 before a letter, as
        // assemblers write it.
        {"378h", false, 0xFFFF, 0x378},   {"378hh", false, 0xFFFF, -1},
        {"a5H", false, 0xFFFF, 0xA5},     {"h", false, 0xFFFF, -1},
        {"0A5h", false, 0xFFFF, 0xA5},    {"0x0A5h", false, 0xFFFF, -1},
        {"0B1h", true, 0xFF, 0xB1},       {"0bh", true, 0xFF, 0xB},
        {"A5h", false, 0xFFFF, 0xA5},     {"A5", false, 0xFFFF, -1},   // letters need the h
        // One 0b prefix, only where binary is allowed, then binary digits.
        {"0b1010", true, 0xFF, 10},       {"0b1010", false, 0xFF, -1},
        {"0B1", true, 0xFF, 1},           {"0b0b1", true, 0xFF, -1},
        {"0b0", true, 0xFF, 0},           {"0b", true, 0xFF, -1},
        {"0b11111111", true, 0xFF, 255},  {"0b102", true, 0xFF, -1},
        {"0b11111111", true, 0xFF, 255},  {"0b111111111", true, 0xFF, -1},
        // At most max: exactly at it and one past, in each form.
        {"255", false, 255, 255},         {"256", false, 255, -1},
        {"0xFF", false, 255, 255},        {"0x100", false, 255, -1},
        {"FFh", false, 255, 255},         {"100h", false, 255, -1},
        {"0xFFFFFFFFFFFFFFFF", false, ~0UL, -2},   // -2: the largest unsigned long
        {"0x10000000000000000", false, ~0UL, -1},  // past any unsigned long: no wrap
        {"99999999999999999999999", false, ~0UL, -1},
    };
    for (const NumberCase& c : kCases) {
        SCOPED_TRACE(std::string("'") + c.text + "'" + (c.binary ? " binary" : ""));
        unsigned long v = 12345;
        const bool ok = ParseNumber(c.text, c.binary, c.max, &v);
        if (c.value == -1) {
            EXPECT_FALSE(ok) << "taken as " << v;
            EXPECT_EQ(v, 12345u) << "left alone";
        } else if (c.value == -2) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(v, ~0UL);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(v, static_cast<unsigned long>(c.value));
        }
    }
}

TEST(NumberSyntax, CountsAreDecimalDigitsOnly) {
    unsigned long v = 0;
    EXPECT_TRUE(ParseDecimal("250", 86400000, &v));
    EXPECT_EQ(v, 250u);
    EXPECT_TRUE(ParseDecimal("86400000", 86400000, &v));
    EXPECT_FALSE(ParseDecimal("86400001", 86400000, &v));
    for (const char* text : {"0x10", "10h", "0b1", "+1", "-1", "1e3", "", " 1"}) {
        EXPECT_FALSE(ParseDecimal(text, 86400000, &v)) << text;
    }
}

TEST(NumberSyntax, DigitsOfOneBase) {
    unsigned long v = 0;
    EXPECT_TRUE(ParseDigits("777", 8, 0xFFFF, &v));
    EXPECT_EQ(v, 0777u);
    EXPECT_FALSE(ParseDigits("778", 8, 0xFFFF, &v));
    EXPECT_TRUE(ParseDigits("fF", 16, 0xFF, &v));
    EXPECT_EQ(v, 0xFFu);
    EXPECT_FALSE(ParseDigits("0xF", 16, 0xFF, &v)) << "no prefix: digits only";
    EXPECT_TRUE(ParseDigits("9", 10, 9, &v));
    EXPECT_FALSE(ParseDigits("F", 16, 9, &v)) << "one digit past the maximum";
}

struct VoltCase {
    const char* text;
    bool taken;
    double volts;
};

TEST(NumberSyntax, VoltsAreDecimalNotationOnly) {
    const VoltCase kCases[] = {
        // Digits with at most one point.
        {"1.25", true, 1.25},   {"1.2.5", false, 0},
        {".5", true, 0.5},      {".", false, 0},
        {"2.", true, 2.0},      {"", false, 0},
        {"3", true, 3.0},       {"3V", false, 0},
        // An optional sign.
        {"-0.5", true, -0.5},   {"--0.5", false, 0},
        {"+1", true, 1.0},      {"+-1", false, 0},
        // An optional exponent with digits.
        {"1e-3", true, 0.001},  {"1e", false, 0},
        {"2.5E+0", true, 2.5},  {"1e+", false, 0},
        {"1e308", true, 1e308}, {"1e309", false, 0},   // within the range of a double
        // Decimal only: no hexadecimal float, no hex integer, no inf or nan, no spaces.
        {"1.25", true, 1.25},   {"0x1.4p0", false, 0},
        {"0", true, 0.0},       {"0x1", false, 0},
        {"10", true, 10.0},     {"inf", false, 0},
        {"-10", true, -10.0},   {"-infinity", false, 0},
        {"1", true, 1.0},       {"nan", false, 0},
        {"1", true, 1.0},       {" 1", false, 0},
        {"1", true, 1.0},       {"1 ", false, 0},
    };
    for (const VoltCase& c : kCases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        double v = 99.0;
        EXPECT_EQ(ParseDecimalVolts(c.text, &v), c.taken);
        EXPECT_EQ(v, c.taken ? c.volts : 99.0);
    }
}

}  // namespace
