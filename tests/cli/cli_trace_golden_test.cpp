// The line trace of whole pinwork-cli runs on the bench, byte for byte against dumps kept in
// tests/cli/golden. They were written by the first trace writer; every later writer must give
// the same file for the same run, so that the readers of these files keep working.
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/temp_dir.h"
#include "run_cli.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct GoldenRun {
    const char* golden;              // file name under tests/cli/golden
    std::vector<std::string> before; // engine options, before --trace
    std::vector<std::string> after;  // the command and its arguments
};

void PrintTo(const GoldenRun& run, std::ostream* os) {
    *os << run.golden;
}

class CliTraceGolden : public testing::TestWithParam<GoldenRun> {};

TEST_P(CliTraceGolden, TheTraceIsByteForByteTheKeptDump) {
    const GoldenRun& run = GetParam();
    TempDir dir;
    const std::filesystem::path vcd = dir.path() / "run.vcd";
    std::vector<std::string> args = run.before;
    args.insert(args.end(), {"--trace", vcd.string()});
    args.insert(args.end(), run.after.begin(), run.after.end());
    const auto outcome = cli_test::RunCli(args);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string expected =
        ReadFile(std::filesystem::path(PINWORK_GOLDEN_DIR) / run.golden);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << run.golden;
    const std::string actual = ReadFile(vcd);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "the trace differs from " << run.golden;
}

INSTANTIATE_TEST_SUITE_P(
    Bench, CliTraceGolden,
    testing::Values(
        GoldenRun{"monitor_loopback.vcd",
                  {"--bench"},
                  {"monitor", "--count", "3", "--interval", "0", "--dac", "1.0", "--data", "5",
                   "--control", "strobe,init"}},
        GoldenRun{"monitor_dead_adc.vcd",
                  {"--bench", "--bench-adc=dead", "--bench-status=0xA0"},
                  {"monitor", "--count", "2", "--interval", "0", "--dac", "2.0"}},
        GoldenRun{"monitor_100.vcd",
                  {"--bench"},
                  {"monitor", "--count", "100", "--interval", "0", "--dac", "1.7", "--data",
                   "10", "--control-pins"}},
        GoldenRun{"control.vcd", {"--bench"}, {"control", "strobe", "autofeed", "--pins"}},
        GoldenRun{"ports.vcd", {"--bench"}, {"ports"}},
        GoldenRun{"adc_absent.vcd", {"--bench", "--bench-adc=absent"}, {"adc"}}),
    [](const testing::TestParamInfo<GoldenRun>& info) {
        std::string name = info.param.golden;
        return name.substr(0, name.find('.'));
    });

}  // namespace
