// pinwork-cli as a child process where things go wrong: a command line that names two
// backends, output that cannot be written, a trace file that cannot be written, and the ways a
// run is ended from outside. Whatever happens, the trace file is complete or the run says why.
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backends/temp_dir.h"
#include "run_cli.h"
#include "vcd_check.h"

namespace {

using cli_test::Launch;
using cli_test::Lines;
using cli_test::Output;
using cli_test::RunCli;
using vcd_check::Incomplete;
using vcd_check::ReadFile;

// The one line of stderr a failed run gives, before any usage text.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> named;  // what the message must name
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliBadCommandLine : public testing::TestWithParam<UsageCase> {};

// Refused before anything is opened: no port is reached, no output is written.
TEST_P(CliBadCommandLine, IsRefusedWithStatusTwoAndOneLineNamingTheOptions) {
    const UsageCase& c = GetParam();
    Launch launch;
    launch.unprivileged = true;
    const auto run = RunCli(c.args, launch);
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string line = FirstLine(run.err);
    EXPECT_EQ(line.rfind("pinwork-cli: ", 0), 0u) << line;
    for (const std::string& name : c.named) {
        EXPECT_NE(line.find(name), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliBadCommandLine,
    testing::Values(
        UsageCase{"bench_then_direct", {"--bench", "--direct-io", "status"},
                  {"--bench", "--direct-io"}},
        UsageCase{"direct_then_bench", {"--direct-io", "--bench", "status"},
                  {"--bench", "--direct-io"}},
        UsageCase{"apart", {"--direct-io", "--port", "LPT1", "--bench", "status"},
                  {"--bench", "--direct-io"}},
        UsageCase{"bench_setting_alone", {"--bench-adc=dead", "status"}, {"--bench-adc"}},
        UsageCase{"bench_setting_on_direct", {"--direct-io", "--bench-lpt1", "0", "ports"},
                  {"--bench-lpt1", "--bench"}},
        UsageCase{"empty_trace", {"--bench", "--trace", "", "status"}, {"--trace"}},
        UsageCase{"clock_without_trace", {"--bench", "--trace-clock", "wall", "status"},
                  {"--trace-clock", "--trace"}},
        UsageCase{"bad_clock", {"--bench", "--trace", "x.vcd", "--trace-clock=cpu", "status"},
                  {"--trace-clock", "'cpu'"}}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST(CliBadCommandLine, AHugeArgumentIsNotEchoedWhole) {
    const std::string huge(100000, '7');
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bench", "--port", huge, "status"},
          std::vector<std::string>{"--bench", "data", huge},
          std::vector<std::string>{"--bench", huge}}) {
        const auto run = RunCli(args);
        EXPECT_EQ(run.exitStatus, 2);
        const std::string line = FirstLine(run.err);
        EXPECT_LT(line.size(), 300u) << line.substr(0, 300);
        EXPECT_NE(line.find(std::string(60, '7') + "... (100000 bytes)"), std::string::npos)
            << line.substr(0, 300);
    }
}

// Every command's output, to a full disk and to a closed descriptor.
struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    const char* command;  // as the message names it
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class CliOutputFault : public testing::TestWithParam<OutputCase> {};

TEST_P(CliOutputFault, EndsWithStatusOneAndOneLineSayingWhy) {
    const OutputCase& c = GetParam();
    struct Where {
        Output output;
        const char* reason;
    };
    for (const Where& where : {Where{Output::kDevFull, "No space left on device"},
                               Where{Output::kClosed, "Bad file descriptor"}}) {
        SCOPED_TRACE(where.reason);
        Launch launch;
        launch.output = where.output;
        const auto run = RunCli(c.args, launch);
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_EQ(run.err, std::string("pinwork-cli: ") + c.command +
                               ": cannot write to standard output: " + where.reason + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliOutputFault,
    testing::Values(
        OutputCase{"ports", {"--bench", "ports"}, "ports"},
        OutputCase{"data", {"--bench", "data", "0xA5"}, "data"},
        OutputCase{"status", {"--bench", "status"}, "status"},
        OutputCase{"status_json", {"--bench", "--format", "json", "status"}, "status"},
        OutputCase{"control", {"--bench", "control", "strobe"}, "control"},
        OutputCase{"adc", {"--bench", "adc"}, "adc"},
        OutputCase{"dac_csv", {"--bench", "--format", "csv", "dac", "1.0"}, "dac"},
        OutputCase{"monitor", {"--bench", "monitor", "--count", "3", "--interval", "0"},
                   "monitor"},
        OutputCase{"help", {"--help"}, "--help"},
        OutputCase{"version", {"--version"}, "--version"}),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// With standard output closed, the trace file must not take its descriptor and get the rows.
TEST(CliClosedOutput, AClosedOutputIsNotReplacedByTheTraceFile) {
    TempDir dir;
    const auto vcd = dir.path() / "run.vcd";
    Launch launch;
    launch.output = Output::kClosed;
    const auto run = RunCli({"--bench", "--trace", vcd.string(), "status"}, launch);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::string text = ReadFile(vcd);
    EXPECT_EQ(text.find("Status register"), std::string::npos) << "rows went into the trace";
    EXPECT_EQ(Incomplete(text), "");
}

// A trace that cannot be written at the start, or stops being written in the middle of a run.
TEST(CliTraceFault, ATraceThatCannotBeWrittenEndsWithStatusOneAndOneLine) {
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"/dev/full", "No space left on device"},
                          Case{"/proc/version", "Input/output error"}}) {
        const auto run = RunCli({"--bench", "--trace", c.file, "status"});
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_EQ(run.out, "") << "the command ran without its trace";
        EXPECT_EQ(run.err, std::string("pinwork-cli: cannot write the trace file ") + c.file +
                               ": " + c.reason + "\n");
    }
}

TEST(CliTraceFault, AFileThatFillsUpMidRunStopsTheRunWithOneLine) {
    TempDir dir;
    const auto vcd = dir.path() / "run.vcd";
    Launch launch;
    launch.fileSizeLimit = 16384;  // the header fits, a few ticks do not
    const auto run = RunCli({"--bench", "--trace", vcd.string(), "monitor", "--interval", "0",
                             "--count", "100000", "--format", "csv"},
                            launch);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, "pinwork-cli: cannot write the trace file " + vcd.string() +
                           ": File too large\n");
    const auto rows = Lines(run.out);
    EXPECT_GT(rows.size(), 1u);
    EXPECT_LT(rows.size(), 100000u) << "the run went on without its trace";
}

TEST(CliTraceFault, ASecondRunTracingIntoTheSameFileIsRefused) {
    TempDir dir;
    const auto vcd = dir.path() / "shared.vcd";
    cli_test::RunningCli first({"--bench", "--trace", vcd.string(), "monitor", "--interval", "5"});
    ASSERT_TRUE(first.WaitForLines(3)) << first.out();
    const auto second = RunCli({"--bench", "--trace", vcd.string(), "status"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_EQ(second.err, "pinwork-cli: cannot trace to " + vcd.string() +
                              ": another program is writing a trace to it; give another file\n");
    EXPECT_EQ(second.out, "");
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Finish(), 0) << first.err();
    EXPECT_EQ(Incomplete(ReadFile(vcd)), "");
}

// Ctrl-C while the trace file, a FIFO, waits for its reader: the run ends with the reason
// instead of waiting on.
TEST(CliTraceFault, AStopWhileTheTraceFileOpensEndsTheRun) {
    TempDir dir;
    const auto fifo = dir.path() / "trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cli_test::RunningCli child({"--bench", "--trace", fifo.string(), "status"});
    const std::string wchan = "/proc/" + std::to_string(child.pid()) + "/wchan";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadFile(wchan) != "wait_for_partner") {  // the kernel's wait for a FIFO's reader
        if (std::chrono::steady_clock::now() > deadline) GTEST_SKIP() << "never seen waiting";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child.Signal(SIGINT);
    EXPECT_EQ(child.Finish(), 1);
    EXPECT_EQ(child.err(), "pinwork-cli: cannot create the trace file " + fifo.string() +
                               ": Interrupted system call\n");
}

// Stopped from outside: Ctrl-C, kill, a dropped terminal, and a reader that stops early.
class CliStopTrace : public testing::TestWithParam<int> {};

TEST_P(CliStopTrace, TheTraceIsCompleteAndReadable) {
    TempDir dir;
    const auto vcd = dir.path() / "run.vcd";
    cli_test::RunningCli child({"--bench", "--trace", vcd.string(), "monitor", "--interval", "2",
                                "--format", "csv"});
    ASSERT_TRUE(child.WaitForLines(4)) << child.out();
    if (GetParam() == SIGPIPE) {
        child.CloseOutput();  // as `| head -n 3` does: the next row finds no reader
        EXPECT_EQ(child.Finish(), -1);
        EXPECT_EQ(child.signal(), SIGPIPE) << "a program in a pipeline ends by SIGPIPE";
        EXPECT_EQ(child.err(), "");
    } else {
        child.Signal(GetParam());
        EXPECT_EQ(child.Finish(), 0) << child.err();
    }
    const std::string text = ReadFile(vcd);
    EXPECT_EQ(Incomplete(text), "");
    if (vcd_check::HaveSigrok()) {
        EXPECT_EQ(vcd_check::SigrokRefuses(vcd), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopTrace, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// A stop during a long wait between two traced ticks ends the wait at once, not the run after
// the next tick, and the trace's writer has finished the file when the program ends.
TEST(CliStopTrace, AStopEndsALongWaitAtOnce) {
    TempDir dir;
    const auto vcd = dir.path() / "wait.vcd";
    cli_test::RunningCli child({"--bench", "--trace", vcd.string(), "monitor", "--interval",
                                "60000", "--format", "csv"});
    ASSERT_TRUE(child.WaitForLines(2)) << child.out();  // the header and the first row
    const auto signalled = std::chrono::steady_clock::now();
    child.Signal(SIGINT);
    EXPECT_EQ(child.Finish(), 0) << child.err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(30))
        << "the run waited for its next tick";
    const std::string text = ReadFile(vcd);
    EXPECT_EQ(Incomplete(text), "");
    EXPECT_GT(vcd_check::Timestamps(text).size(), 10u) << "the first tick is in the trace";
}

// Killed outright, a run loses at most its last second of trace. The trace is stamped with the
// wall clock, so each row's time can be found in it.
TEST(CliKilledTrace, AfterSigkillAtMostTheLastSecondIsLost) {
    TempDir dir;
    const auto vcd = dir.path() / "killed.vcd";
    cli_test::RunningCli child({"--bench", "--trace", vcd.string(), "--trace-clock", "wall",
                                "monitor", "--interval", "100", "--format", "csv"});
    ASSERT_TRUE(child.WaitForLines(26)) << child.out();  // 2.5 s of rows
    child.Signal(SIGKILL);
    child.Finish();
    const auto rows = Lines(child.out());
    const double lastRow = std::stod(cli_test::Fields(rows.back())[0]);
    const auto times = vcd_check::Timestamps(ReadFile(vcd));
    ASSERT_FALSE(times.empty());
    EXPECT_GE(static_cast<double>(times.back()) / 1e6, lastRow - 1.0)
        << "last row at " << lastRow << " s";
}

// The wall clock: ticks 100 ms apart in the trace, every access after the one before.
TEST(CliTraceClock, WallStampsEachAccessWithTheTimeSinceTheStart) {
    TempDir dir;
    const auto vcd = dir.path() / "wall.vcd";
    const auto run = RunCli({"--bench", "--trace", vcd.string(), "--trace-clock", "wall",
                             "monitor", "--count", "3", "--interval", "100"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string text = ReadFile(vcd);
    EXPECT_EQ(Incomplete(text), "");  // strictly increasing, final timestamp last
    EXPECT_NE(text.find("time since the trace began"), std::string::npos);
    const auto times = vcd_check::Timestamps(text);
    int pauses = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i] - times[i - 1] >= 90000) ++pauses;  // the waits between the ticks
    }
    EXPECT_EQ(pauses, 2);
    EXPECT_GE(times.back(), 200000u);  // the third tick starts 200 ms after the first
}

}  // namespace
