// pinwork-cli monitor, run as a child process against the bench.
#include <signal.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/output.h"
#include "run_cli.h"

namespace {

using cli_test::Fields;
using cli_test::Lines;
using cli_test::RunCli;

constexpr const char* kCsvHeader = "time_s,adc_volts,busy,ack,paper_end,select,control";

// The rows of a CSV run, header checked and dropped.
std::vector<std::vector<std::string>> CsvRows(const std::string& out) {
    std::vector<std::string> lines = Lines(out);
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return {};
    EXPECT_EQ(lines[0], kCsvHeader);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        rows.push_back(Fields(lines[i]));
        EXPECT_EQ(rows.back().size(), 7u) << lines[i];
    }
    return rows;
}

// Each tick reads the ADC before it sets the DAC: the loopback shows the set-point from the
// second row on, and the DAC's power-on output, 0 V, in the first.
TEST(CliMonitor, CsvRowsReadTheDacBackThroughTheLoopback) {
    const auto run = RunCli({"--bench", "monitor", "--count", "5", "--dac", "1.0", "--format",
                             "csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto rows = CsvRows(run.out);
    ASSERT_EQ(rows.size(), 5u) << run.out;
    EXPECT_EQ(rows[0][1], "0.0");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][1], "0.999755859375") << "row " << i;
    }
    for (const auto& row : rows) {
        EXPECT_EQ(row[6], "0") << "no control line named: control byte 0";
    }
}

// The status columns are the panel's four indicators, bits 7 to 4 of the status byte; the
// control column is the byte written.
struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    const char* busy;
    const char* ack;
    const char* paperEnd;
    const char* select;
    const char* control;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class CliMonitorLines : public testing::TestWithParam<StatusCase> {};

TEST_P(CliMonitorLines, EveryRowShowsTheStatusLinesAndTheControlByte) {
    const StatusCase& c = GetParam();
    const std::vector<std::string> tail = {"monitor", "--count", "3", "--interval", "0",
                                           "--format", "csv"};
    // The monitor options go after the command; the bench settings before it.
    std::vector<std::string> full = {"--bench"};
    std::vector<std::string> after;
    for (const std::string& a : c.args) {
        (a.rfind("--bench", 0) == 0 ? full : after).push_back(a);
    }
    full.insert(full.end(), tail.begin(), tail.end());
    full.insert(full.end(), after.begin(), after.end());
    const auto run = RunCli(full);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto rows = CsvRows(run.out);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[2], c.busy);
        EXPECT_EQ(row[3], c.ack);
        EXPECT_EQ(row[4], c.paperEnd);
        EXPECT_EQ(row[5], c.select);
        EXPECT_EQ(row[6], c.control);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bench, CliMonitorLines,
    testing::Values(
        // All status pins low: BUSY's register bit is 1, the port inverts it.
        StatusCase{"pins_low", {}, "1", "0", "0", "0", "0"},
        StatusCase{"pins_low_as_levels", {"--status-pins"}, "0", "0", "0", "0", "0"},
        StatusCase{"pins_high", {"--bench-status=0xF0"}, "0", "1", "1", "1", "0"},
        StatusCase{"pins_high_as_levels", {"--bench-status=0xF0", "--status-pins"}, "1", "1",
                   "1", "1", "0"},
        StatusCase{"busy_and_select_high", {"--bench-status=0x90"}, "0", "0", "0", "1", "0"},
        StatusCase{"strobe_init", {"--control", "strobe,init"}, "1", "0", "0", "0", "5"},
        StatusCase{"all_lines", {"--control", "strobe,autofeed,init,select-in"}, "1", "0", "0",
                   "0", "15"},
        StatusCase{"all_pins_low", {"--control-pins"}, "1", "0", "0", "0", "11"},
        StatusCase{"all_pins_high",
                   {"--control", "strobe,autofeed,init,select-in", "--control-pins"}, "1", "0",
                   "0", "0", "4"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

TEST(CliMonitor, JsonGivesOneObjectPerRow) {
    const auto run = RunCli({"--bench", "monitor", "--count", "3", "--interval", "0", "--dac",
                             "2.0", "--format", "json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    const char* adc[] = {"0.0", "1.99951171875", "1.99951171875"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].front(), '{');
        EXPECT_EQ(lines[i].back(), '}');
        EXPECT_NE(lines[i].find(std::string("\"adc_volts\":") + adc[i] + ","), std::string::npos)
            << lines[i];
        EXPECT_NE(lines[i].find("\"busy\":1,\"ack\":0,\"paper_end\":0,\"select\":0,\"control\":0}"),
                  std::string::npos)
            << lines[i];
    }
}

// A time-out is a reading (-1.0) like on the panel: the tick goes on and so does the run.
TEST(CliMonitor, DeadAdcShowsTheTimeOutValueInEveryRowAndRunsOn) {
    const auto run = RunCli({"--bench", "--bench-adc=dead", "monitor", "--count", "3",
                             "--interval", "0", "--dac", "1.0", "--format", "csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto rows = CsvRows(run.out);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_EQ(row[1], "-1.0");
}

TEST(CliMonitor, TextRowsSayWhenTheAdcNeverSignalledReady) {
    const auto run = RunCli({"--bench", "--bench-adc=dead", "monitor", "--count", "2",
                             "--interval", "0"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;  // header and two rows
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find("-1.0"), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("never signalled ready"), std::string::npos) << lines[i];
    }
}

// Tick n is due n intervals after the first: its time is never earlier.
TEST(CliMonitor, TicksKeepToTheirSchedule) {
    const auto run = RunCli({"--bench", "monitor", "--count", "4", "--interval", "30",
                             "--format", "csv"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto rows = CsvRows(run.out);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GE(std::stod(rows[i][0]), 0.030 * static_cast<double>(i) - 0.0005) << "row " << i;
    }
}

// Ctrl-C (or a SIGTERM from a script) ends the run after the row being written: every line
// is whole and the exit status says success.
class CliMonitorStop : public testing::TestWithParam<int> {};

TEST_P(CliMonitorStop, StopsCleanlyWithEveryRowWritten) {
    cli_test::RunningCli child({"--bench", "monitor", "--interval", "5", "--format", "csv"});
    ASSERT_TRUE(child.WaitForLines(4)) << child.out();
    child.Signal(GetParam());
    ASSERT_EQ(child.Finish(), 0) << child.out();
    ASSERT_FALSE(child.out().empty());
    EXPECT_EQ(child.out().back(), '\n') << "a row was cut short";
    const auto rows = CsvRows(child.out());
    EXPECT_GE(rows.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliMonitorStop, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT ? std::string("SIGINT")
                                                         : std::string("SIGTERM");
                         });

// --- rows into a pipe ---

// A row is out before the wait for the next tick: a reader has the first while the program
// waits half a minute for the second.
TEST(CliMonitorPipe, EachRowArrivesBeforeTheWaitForTheNext) {
    cli_test::RunningCli child({"--bench", "monitor", "--interval", "30000", "--format", "csv"});
    ASSERT_TRUE(child.WaitForLines(2)) << child.out();  // the header and the first row
    EXPECT_EQ(Lines(child.out()).size(), 2u) << "the second row came without its wait";
    child.Signal(SIGTERM);
    ASSERT_EQ(child.Finish(), 0) << child.err();
    EXPECT_EQ(CsvRows(child.out()).size(), 1u);
}

// Ticks that follow one another without a wait, killed outright: the rows that came out
// reach to within a second of the kill, by the wall-clock stamps the rows carry.
TEST(CliMonitorPipe, AKilledRunLosesAtMostTheRowsOfTheLastSecond) {
    // An ADC that never signals ready makes each tick a thousand status reads: rows come
    // a few megabytes a second, not tens.
    cli_test::RunningCli child({"--bench", "--bench-adc", "dead", "monitor", "--interval", "0",
                                "--timestamps", "unix", "--format", "csv"});
    // The last whole row of the output so far, split into its fields.
    const auto lastRow = [&child]() -> std::vector<std::string> {
        const std::string& out = child.out();
        const std::size_t end = out.rfind('\n');
        if (end == std::string::npos || end == 0) return {};
        const std::size_t begin = out.rfind('\n', end - 1);
        if (begin == std::string::npos) return {};  // the header only
        return Fields(out.substr(begin + 1, end - begin - 1));
    };
    for (;;) {  // 2.5 s of rows
        ASSERT_TRUE(child.ReadSome()) << child.err();
        const auto fields = lastRow();
        if (fields.size() == 8u && std::stod(fields[0]) >= 2.5) break;
    }
    const double killedAt =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    child.Signal(SIGKILL);
    child.Finish();
    EXPECT_EQ(child.signal(), SIGKILL);
    const auto fields = lastRow();
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_GE(std::stod(fields[1]), killedAt - 1.0)
        << "the last row out was made at " << fields[1] << ", the run killed at "
        << std::to_string(killedAt);
}

// --- wall-clock time stamps ---

TEST(CliMonitor, WallClockFormats) {
    const struct {
        cli::Timestamps style;
        long long seconds;
        long nanoseconds;
        const char* text;
    } cases[] = {
        {cli::Timestamps::kIso, 0, 0, "1970-01-01T00:00:00.000Z"},
        {cli::Timestamps::kIso, 1798015512, 345678901, "2026-12-23T08:45:12.345Z"},
        {cli::Timestamps::kIso, 951782400, 999999999, "2000-02-29T00:00:00.999Z"},  // truncated
        {cli::Timestamps::kUnix, 1798015512, 345678901, "1798015512.345678"},
        {cli::Timestamps::kUnix, 7, 1000, "7.000001"},
        {cli::Timestamps::kNone, 1798015512, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::FormatWallClock(c.style, c.seconds, c.nanoseconds), c.text) << c.text;
    }
}

// Each row's stamp is the wall clock of its tick: between the clock before and after the
// run, rising row by row, beside the time since start.
TEST(CliMonitor, RowsCarryTheWallClockBesideTheTimeSinceStart) {
    const auto before = std::chrono::system_clock::now();
    const auto run = RunCli({"--bench", "monitor", "--count", "3", "--interval", "20",
                             "--timestamps", "unix", "--format", "csv"});
    const auto after = std::chrono::system_clock::now();
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "time_s,timestamp,adc_volts,busy,ack,paper_end,select,control");
    const auto unix = [](auto t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    double last = 0.0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 8u) << lines[i];
        const double stamp = std::stod(f[1]);
        EXPECT_GE(stamp, unix(before) - 1e-6) << lines[i];
        EXPECT_LE(stamp, unix(after)) << lines[i];
        EXPECT_GT(stamp, last) << lines[i];
        last = stamp;
    }

    // In JSON the Unix stamp is a number, unquoted, of the same clock.
    const auto json = RunCli({"--bench", "monitor", "--count", "2", "--timestamps", "unix",
                              "--format", "json"});
    const auto jsonAfter = std::chrono::system_clock::now();
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const std::regex unixRow(R"(\{"time_s":\d+\.\d{3},"timestamp":(\d+\.\d{6}),"adc_volts":.*\})");
    for (const std::string& line : Lines(json.out)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, unixRow)) << line;
        EXPECT_GE(std::stod(m[1]), unix(before) - 1e-6) << line;
        EXPECT_LE(std::stod(m[1]), unix(jsonAfter)) << line;
    }
    EXPECT_EQ(Lines(json.out).size(), 2u) << json.out;

    const auto iso = RunCli({"--bench", "monitor", "--count", "1", "--timestamps", "iso",
                             "--format", "json"});
    const std::regex isoRow(
        R"(\{"time_s":\d+\.\d{3},"timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","adc_volts":.*)");
    EXPECT_TRUE(std::regex_match(Lines(iso.out).at(0), isoRow)) << iso.out;
    EXPECT_EQ(RunCli({"--bench", "monitor", "--timestamps", "local"}).exitStatus, 2);
}

}  // namespace
