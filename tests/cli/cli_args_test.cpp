// pinwork-cli's command line: number and port syntax, and the tool's options among the
// engine's.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/bench_backend.h"
#include "bench/bench_backend.h"
#include "cli/args.h"

namespace {

TEST(CliArgs, ByteSyntax) {
    const std::pair<const char*, int> good[] = {
        {"0", 0},       {"255", 255},  {"165", 0xA5}, {"0xA5", 0xA5}, {"0Xa5", 0xA5},
        {"A5h", 0xA5},  {"ffH", 0xFF}, {"0b10100101", 0xA5},          {"0B1", 1},
        {"007", 7},
    };
    for (const auto& [text, value] : good) {
        std::uint8_t v = 0;
        EXPECT_TRUE(cli::ParseByte(text, &v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    for (const char* text : {"256", "0x100", "1FFh", "xyz", "-1", "+1", "", "0x", "0b", "h",
                             "0b102", " 5", "5 ", "1.5", "0x-1", "0x0xA5", "0xA5h", "A5hh",
                             "0b0b1", "0x+5"}) {
        std::uint8_t v = 0x5A;
        EXPECT_FALSE(cli::ParseByte(text, &v)) << text;
        EXPECT_EQ(v, 0x5A) << "left alone: " << text;
    }
}

TEST(CliArgs, PortSyntax) {
    const struct {
        const char* text;
        int lpt;
        int address;
    } good[] = {
        {"LPT1", 1, 0}, {"lpt2", 2, 0}, {"Lpt3", 3, 0}, {"0x378", 0, 0x378},
        {"378h", 0, 0x378}, {"888", 0, 888}, {"0xFFFD", 0, 0xFFFD}, {"1", 0, 1},
    };
    for (const auto& c : good) {
        cli::PortChoice p;
        EXPECT_TRUE(cli::ParsePortChoice(c.text, &p)) << c.text;
        EXPECT_EQ(p.lptNumber, c.lpt) << c.text;
        EXPECT_EQ(p.address, c.address) << c.text;
    }
    for (const char* text : {"LPT0", "LPT4", "LPT", "COM1", "0", "0x0", "0xFFFE", "65536",
                             "0b11", "-888", "", "0x0x378", "0x378h", "378hh", "0x 378"}) {
        cli::PortChoice p;
        EXPECT_FALSE(cli::ParsePortChoice(text, &p)) << text;
    }
}

TEST(CliArgs, VoltSyntax) {
    for (const char* text : {"1", "1.0", "-0.5", "2.5", "1e-3", "3"}) {
        double v = 0;
        EXPECT_TRUE(cli::ParseVolts(text, &v)) << text;
    }
    for (const char* text : {"", "abc", "1.0V", "nan", "inf", "-inf", " 1", "1e999", "0x1.4p0",
                             "0x1p1", "0x2", "infinity", "1e", "."}) {
        double v = 0;
        EXPECT_FALSE(cli::ParseVolts(text, &v)) << text;
    }
}

// The engine stops at the first argument it does not know; the tool's options there are
// taken and the engine goes on, so the two kinds mix in any order before the command.
TEST(CliArgs, ToolOptionsMixWithEngineOptions) {
    const cli::ParseResult r = cli::ParseCommandLine(
        {"--port", "LPT3", "--trace", "t.vcd", "--format", "json", "--bench-adc=dead",
         "--bench", "adc", "--data", "0b1010"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.request.command, cli::Command::kAdc);
    EXPECT_EQ(r.request.engine.backend, PortBackendKind::kPlugin);
    EXPECT_EQ(r.request.engine.plugin, "--bench");
    EXPECT_EQ(r.request.engine.traceFile, "t.vcd");
    const auto* bench =
        dynamic_cast<const bench::BenchSettings*>(r.request.engine.pluginSettings.get());
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(bench->options.adcFault, bench::AdcFault::kDead);
    EXPECT_EQ(r.request.port.lptNumber, 3);
    EXPECT_EQ(r.request.format, cli::OutputFormat::kJson);
    EXPECT_EQ(r.request.dataBits, 0x0A);
}

TEST(CliArgs, MonitorOptions) {
    const cli::ParseResult r = cli::ParseCommandLine(
        {"--bench", "monitor", "--interval=250", "--count", "7", "--dac", "-0.25", "--data",
         "15", "--control", "STROBE,select-in", "--status-pins", "--control-pins",
         "--port", "0x278"});
    ASSERT_EQ(r.error, "");
    const cli::Request& q = r.request;
    EXPECT_EQ(q.command, cli::Command::kMonitor);
    EXPECT_EQ(q.intervalMs, 250);
    ASSERT_TRUE(q.count.has_value());
    EXPECT_EQ(*q.count, 7);
    EXPECT_EQ(q.volts, -0.25);
    EXPECT_EQ(q.dataBits, 15);
    EXPECT_TRUE(q.control.strobe);
    EXPECT_FALSE(q.control.autoFeed);
    EXPECT_FALSE(q.control.init);
    EXPECT_TRUE(q.control.selectIn);
    EXPECT_TRUE(q.statusPins);
    EXPECT_TRUE(q.controlPins);
    EXPECT_EQ(q.port.address, 0x278);

    const cli::ParseResult defaults = cli::ParseCommandLine({"monitor"});
    ASSERT_EQ(defaults.error, "");
    EXPECT_EQ(defaults.request.intervalMs, 100);
    EXPECT_FALSE(defaults.request.count.has_value());
    EXPECT_EQ(defaults.request.volts, 0.0);
    EXPECT_EQ(defaults.request.port.lptNumber, 1);
}

// Options of one command are no options of another.
TEST(CliArgs, OptionsBelongToTheirCommands) {
    const std::vector<std::vector<std::string>> wrong = {
        {"status", "--data", "1"}, {"adc", "--dac", "1"},    {"adc", "--pins"},
        {"dac", "1", "--count", "2"}, {"ports", "--pins"}, {"control", "--status-pins"},
        {"data", "1", "--interval", "5"},
    };
    for (const auto& args : wrong) {
        EXPECT_NE(cli::ParseCommandLine(args).error, "") << args[0] << " " << args[1];
    }
}

// Engine options where people put them: before the command, after it, between its own
// arguments; each line gives the same request as with the options in front.
TEST(CliArgs, EngineOptionsBeforeOrAfterTheCommand) {
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"monitor", "--trace", "run.vcd", "--bench", "--count", "3"}},
        {{"monitor", "--count", "3", "--trace=run.vcd", "--bench"}},
        {{"--bench", "monitor", "--count", "3", "--trace", "run.vcd"}},
        {{"--trace", "run.vcd", "monitor", "--bench", "--count=3"}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const cli::ParseResult parsed = cli::ParseCommandLine(c.args);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.request.command, cli::Command::kMonitor);
        EXPECT_EQ(parsed.request.engine.plugin, "--bench");
        EXPECT_EQ(parsed.request.engine.traceFile, "run.vcd");
        EXPECT_EQ(parsed.request.count, 3);
    }
    // Bench settings with a value of their own, after the command and its operand.
    const cli::ParseResult dac = cli::ParseCommandLine(
        {"dac", "1.25", "--bench-adc", "dead", "--bench", "--bench-adc-volts", "0.5", "--verbose"});
    ASSERT_EQ(dac.error, "");
    EXPECT_EQ(dac.request.volts, 1.25);
    const auto* bench =
        dynamic_cast<const bench::BenchSettings*>(dac.request.engine.pluginSettings.get());
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(bench->options.adcFault, bench::AdcFault::kDead);
    EXPECT_EQ(bench->options.adcVolts, 0.5);
    EXPECT_TRUE(dac.request.engine.verbose);
    // -V after a command is the version, as --version is.
    EXPECT_TRUE(cli::ParseCommandLine({"adc", "-V"}).request.version);
}

// The bus view is a window of the panel program: the command-line tool refuses it, wherever
// it is given, rather than ignore it.
TEST(CliArgs, TheBusViewIsNoOptionOfTheTool) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bus-view", "ports"}, {"--bench", "--bus-view", "adc"},
          {"--bench", "adc", "--bus-view"}}) {
        EXPECT_NE(cli::ParseCommandLine(args).error.find("--bus-view"), std::string::npos);
    }
    EXPECT_EQ(cli::ParseCommandLine({"--bench", "ports"}).error, "");
}

}  // namespace
