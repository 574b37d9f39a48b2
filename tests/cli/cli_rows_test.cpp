// The bytes of monitor's rows in each output format, in-process: a few rows spelled out in
// full, and every reading the 12-bit ADC can give checked against the printf formats the
// rows are defined by.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/row_buffer.h"
#include "spi/spi.h"

namespace {

using cli::OutputFormat;
using cli::TickRow;

// What one call of PrintMonitorRow writes.
std::string RowText(OutputFormat format, double seconds, const TickRow& row) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    cli::PrintMonitorRow(file, format, seconds, row);
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return text;
}

struct GoldenRow {
    const char* name;
    OutputFormat format;
    double seconds;
    TickRow row;
    const char* text;
};

void PrintTo(const GoldenRow& c, std::ostream* os) {
    *os << c.name;
}

class MonitorRowGolden : public testing::TestWithParam<GoldenRow> {};

TEST_P(MonitorRowGolden, IsExactlyTheseBytes) {
    const GoldenRow& c = GetParam();
    EXPECT_EQ(RowText(c.format, c.seconds, c.row), c.text);
}

constexpr OutputFormat kText = OutputFormat::kText;
constexpr OutputFormat kCsv = OutputFormat::kCsv;
constexpr OutputFormat kJson = OutputFormat::kJson;

INSTANTIATE_TEST_SUITE_P(
    Rows, MonitorRowGolden,
    testing::Values(
        // BUSY's register bit set: pin 11 low.
        GoldenRow{"text_first", kText, 0.0, {0.0, 0x80, 0x00},
                  "     0.000  0.0                    1   0  0   0  0x00\n"},
        GoldenRow{"text_lines", kText, 12.3456, {0.999755859375, 0x78, 0x0B},
                  "    12.346  0.999755859375         0   1  1   1  0x0B\n"},
        GoldenRow{"text_full_scale", kText, 0.1, {2.4993896484375, 0xF8, 0xF0},
                  "     0.100  2.4993896484375        1   1  1   1  0xF0\n"},
        // 3.0005 lies just above in binary, 1.0005 just below.
        GoldenRow{"text_never_ready", kText, 3.0005, {-1.0, 0x00, 0x04},
                  "     3.001  -1.0                   0   0  0   0  0x04  ADC never signalled "
                  "ready\n"},
        // Halfway cases round to the even digit, as printf does: 0.0625 is exact in binary.
        GoldenRow{"text_tie_rounds_even", kText, 0.0625, {0.0006103515625, 0x40, 0x00},
                  "     0.062  0.0006103515625        0   1  0   0  0x00\n"},
        GoldenRow{"text_wider_than_its_column", kText, 123456789.0, {1.25, 0x20, 0x0F},
                  "123456789.000  1.25                   0   0  1   0  0x0F\n"},
        // A reading wider than its column pushes the rest right, as printf does.
        GoldenRow{"text_reading_wider_than_its_column", kText, 2.0, {1e-20, 0x90, 0x9A},
                  "     2.000  0.00000000000000000001     1   0  0   1  0x9A\n"},
        GoldenRow{"csv_first", kCsv, 0.0, {0.0, 0x80, 0x00}, "0.000,0.0,1,0,0,0,0\n"},
        GoldenRow{"csv_lines", kCsv, 59.9999, {0.999755859375, 0x78, 0x0B},
                  "60.000,0.999755859375,0,1,1,1,11\n"},
        GoldenRow{"csv_never_ready", kCsv, 0.0125, {-1.0, 0x10, 0xFF},
                  "0.013,-1.0,0,0,0,1,255\n"},
        GoldenRow{"json_first", kJson, 0.0, {0.0, 0x80, 0x00},
                  "{\"time_s\":0.000,\"adc_volts\":0.0,\"busy\":1,\"ack\":0,\"paper_end\":0,"
                  "\"select\":0,\"control\":0}\n"},
        GoldenRow{"json_lines", kJson, 1.0005, {2.4993896484375, 0x68, 0x04},
                  "{\"time_s\":1.000,\"adc_volts\":2.4993896484375,\"busy\":0,\"ack\":1,"
                  "\"paper_end\":1,\"select\":0,\"control\":4}\n"},
        GoldenRow{"json_never_ready", kJson, 7.25, {-1.0, 0xF0, 0x0A},
                  "{\"time_s\":7.250,\"adc_volts\":null,\"busy\":1,\"ack\":1,\"paper_end\":1,"
                  "\"select\":1,\"control\":10}\n"}),
    [](const testing::TestParamInfo<GoldenRow>& info) { return info.param.name; });

// A reading of the ADC in full: 2.5 V * code / 4096 has at most 13 binary places, so its
// exact decimal form, trailing zeros cut, is also the shortest that reads back to it.
std::string ExactVolts(double volts) {
    char text[64];
    std::snprintf(text, sizeof text, "%.13f", volts);
    std::string s = text;
    while (s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    return s;
}

// The rows as printf formats them, the reading as `adc` gives it.
std::string PrintfRow(OutputFormat format, double seconds, const TickRow& row,
                      const std::string& adc) {
    const int b[4] = {(row.status >> 7) & 1, (row.status >> 6) & 1, (row.status >> 5) & 1,
                      (row.status >> 4) & 1};
    const unsigned control = row.control;
    char text[1024];
    switch (format) {
    case OutputFormat::kText:
        std::snprintf(text, sizeof text, "%10.3f  %-18s  %4d %3d %2d %3d  0x%02X%s\n", seconds,
                      adc.c_str(), b[0], b[1], b[2], b[3], control,
                      row.adcVolts < 0.0 ? "  ADC never signalled ready" : "");
        break;
    case OutputFormat::kCsv:
        std::snprintf(text, sizeof text, "%.3f,%s,%d,%d,%d,%d,%u\n", seconds, adc.c_str(), b[0],
                      b[1], b[2], b[3], control);
        break;
    case OutputFormat::kJson:  // no reading is null, as in selftest's report
        std::snprintf(text, sizeof text,
                      "{\"time_s\":%.3f,\"adc_volts\":%s,\"busy\":%d,\"ack\":%d,"
                      "\"paper_end\":%d,\"select\":%d,\"control\":%u}\n",
                      seconds, row.adcVolts < 0.0 ? "null" : adc.c_str(), b[0], b[1], b[2],
                      b[3], control);
        break;
    }
    return text;
}

class MonitorRowFormats : public testing::TestWithParam<OutputFormat> {};

// Every code, the time-out value, every status and control byte, and times that cross a
// rounding step of the three decimals shown.
TEST_P(MonitorRowFormats, MatchPrintfForEveryAdcReading) {
    const OutputFormat format = GetParam();
    int mismatches = 0;
    for (int code = -1; code < 4096 && mismatches < 5; ++code) {
        const double volts = code < 0 ? -1.0 : FULL_SCALE_VOLTS * (code / 4096.0);
        const double seconds = code * 0.0005 + (code % 7) * 1e-9;
        const TickRow row{volts, static_cast<std::uint8_t>(code * 37),
                          static_cast<std::uint8_t>(code * 11)};
        const std::string want = PrintfRow(format, seconds, row, ExactVolts(volts));
        const std::string got = RowText(format, seconds, row);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << "code " << code << " at " << seconds << " s\n  got  " << got
                          << "  want " << want;
        }
    }
}

// Numbers no ADC gives, as long as a double can make them: the row still holds them whole.
TEST_P(MonitorRowFormats, HoldNumbersOfAnySizeWhole) {
    const OutputFormat format = GetParam();
    const double huge = 1.7976931348623157e308;
    const double times[] = {huge, -huge, 1e-300, -0.0, INFINITY, NAN};
    const double readings[] = {5e-324, -2.2250738585072014e-308, 999999.9999999999, huge,
                               -INFINITY, NAN};
    for (double seconds : times) {
        for (double volts : readings) {
            const TickRow row{volts, 0xA0, 0x0C};
            EXPECT_EQ(RowText(format, seconds, row),
                      PrintfRow(format, seconds, row, cli::FormatVolts(volts)));
        }
    }
}

std::string FormatName(const testing::TestParamInfo<OutputFormat>& info) {
    return info.param == kText ? "text" : info.param == kCsv ? "csv" : "json";
}

INSTANTIATE_TEST_SUITE_P(Formats, MonitorRowFormats, testing::Values(kText, kCsv, kJson),
                         FormatName);

// The time column against printf's "%.3f": exact halves of a thousandth (rounded to even),
// the doubles either side of every rounding step over a range, the largest times, and
// numbers no run makes.
TEST(RowBuffer, TimesRoundAsPrintfRoundsThem) {
    std::vector<double> cases = {0.0,   -0.0,     0.0005, 0.0015,   0.0625, 0.1875,  1.0625,
                                 2.5e-4, 999.9995, 1e9,   1e9 - 1e-7, 999999999.9995,
                                 -0.0004, -1.0,   1e300, 5e-324, INFINITY, -INFINITY, NAN};
    for (int k = 0; k < 100000; ++k) {
        const double step = (k + 0.5) / 1000.0;
        cases.push_back(step);
        cases.push_back(std::nextafter(step, 0.0));
        cases.push_back(std::nextafter(step, 1e10));
        cases.push_back((2 * k + 1) / 16.0);  // odd sixteenths: exact halves of a thousandth
        cases.push_back(k * 9973.0 + (k % 1000) / 1000.0 + 0.0005);  // towards 1e9
    }
    int mismatches = 0;
    for (double value : cases) {
        cli::RowBuffer text;
        text.AddFixed3(value);
        char want[400];
        std::snprintf(want, sizeof want, "%.3f", value);
        if (text.view() != want && ++mismatches <= 5) {
            char exact[40];
            std::snprintf(exact, sizeof exact, "%.17g", value);
            ADD_FAILURE() << exact << ": got " << text.view() << ", printf gives " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Readings one after the other, the same again or not: each has its own text, however the
// one before was written (cut short at the end of a full line, too).
TEST(RowBuffer, EachReadingHasItsOwnTextWhateverCameBefore) {
    const struct {
        double volts;
        const char* text;
    } sequence[] = {{1.25, "1.25"}, {1.25, "1.25"},   {-0.0, "-0.0"}, {0.0, "0.0"},
                    {0.0, "0.0"},   {-0.0, "-0.0"},   {NAN, "nan"},   {NAN, "nan"},
                    {1e300, "1e+300"}, {0.999755859375, "0.999755859375"}, {1.25, "1.25"}};
    for (const auto& step : sequence) {
        EXPECT_EQ(cli::FormatVolts(step.volts), step.text) << step.text;
    }
    cli::RowBuffer full;
    full.Add(std::string(cli::RowBuffer::kCapacity - 2, ' '));
    full.AddVolts(3.0);
    EXPECT_EQ(full.view().substr(cli::RowBuffer::kCapacity - 2), "3.");  // no room for "0"
    EXPECT_EQ(cli::FormatVolts(3.0), "3.0");
    EXPECT_EQ(cli::FormatVolts(3.0), "3.0");
}

// Volts are printed in full, however small or large the number a command is given.
TEST(FormatVolts, ShowsTheShortestFormThatReadsBackForAnyNumber) {
    const double cases[] = {0.0,    -0.0,    1.0,    -1.0,     0.1,     2.5,    1e-70,
                            5e-324, -1e-300, 999999.0, 1e6,    1.5e300, 1e-5,   123.456};
    for (double v : cases) {
        const std::string text = cli::FormatVolts(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        EXPECT_EQ(std::signbit(std::strtod(text.c_str(), nullptr)), std::signbit(v)) << text;
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    }
    EXPECT_EQ(cli::FormatVolts(0.0), "0.0");
    EXPECT_EQ(cli::FormatVolts(1e-5), "0.00001");
    EXPECT_EQ(cli::FormatVolts(1e6), "1e+06");
    EXPECT_EQ(cli::FormatVolts(std::nan("")), "nan");
}

}  // namespace
