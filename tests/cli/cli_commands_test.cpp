// pinwork-cli's one-shot commands, run as a child process against the bench: what each
// prints and its exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_cli.h"

namespace {

using cli_test::Lines;
using cli_test::Outcome;
using cli_test::RunCli;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The line of `text` that starts, after indentation, with `name` followed by a space.
std::string LineOf(const std::string& text, const std::string& name) {
    for (const std::string& line : Lines(text)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, name.size() + 1, name + " ") == 0)
            return line;
    }
    return "";
}

void ExpectFault(const Outcome& run, const std::string& why) {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(Has(run.err, why)) << run.err;
}

// --- adc ---

struct AdcCase {
    const char* name;
    std::vector<std::string> bench;
    const char* json;  // the whole output line
};

void PrintTo(const AdcCase& c, std::ostream* os) {
    *os << c.name;
}

class CliAdc : public testing::TestWithParam<AdcCase> {};

TEST_P(CliAdc, ReadsOneConversionInVolts) {
    std::vector<std::string> args = {"--bench"};
    args.insert(args.end(), GetParam().bench.begin(), GetParam().bench.end());
    args.insert(args.end(), {"adc", "--format", "json"});
    const Outcome run = RunCli(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(GetParam().json) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Bench, CliAdc,
    testing::Values(
        // A fresh bench: the loopback shows the DAC's power-on output.
        AdcCase{"loopback_at_power_on", {}, R"({"adc_volts":0.0,"code":0})"},
        AdcCase{"fixed_input", {"--bench-adc-volts=1.0"},
                R"({"adc_volts":0.999755859375,"code":1638})"},
        AdcCase{"top_code", {"--bench-adc-volts=2.5"},
                R"({"adc_volts":2.4993896484375,"code":4095})"},
        // Ready on the last of the 1001 polls the read allows.
        AdcCase{"slow_conversion", {"--bench-adc-volts=1.25", "--bench-conversion-reads=1000"},
                R"({"adc_volts":1.25,"code":2048})"},
        // With no ADC fitted the line floats high: ready at once and every bit a 1.
        AdcCase{"absent", {"--bench-adc=absent"},
                R"({"adc_volts":2.4993896484375,"code":4095})"}),
    [](const testing::TestParamInfo<AdcCase>& info) { return info.param.name; });

TEST(CliAdc, TextNamesVoltsAndCode) {
    const Outcome run = RunCli({"--bench", "--bench-adc-volts=0.5", "adc"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "ADC: 0.4998779296875 V (code 819)\n");
}

TEST(CliAdc, CsvHasAHeaderAndOneRow) {
    const Outcome run = RunCli({"--bench", "--format", "csv", "adc"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "adc_volts,code\n0.0,0\n");
}

TEST(CliAdc, AnAdcThatNeverSignalsReadyIsAFault) {
    for (const char* conversion : {"--bench-adc=dead", "--bench-conversion-reads=1001"}) {
        SCOPED_TRACE(conversion);
        const Outcome run = RunCli({"--bench", conversion, "adc"});
        ExpectFault(run, "the ADC never signalled ready");
        EXPECT_TRUE(Has(run.err, "check")) << run.err;
    }
}

// --- dac ---

struct DacCase {
    const char* request;
    const char* asRead;  // the request as the tool took it
    int code;
    const char* volts;
    bool clamped;
};

void PrintTo(const DacCase& c, std::ostream* os) {
    *os << "dac " << c.request;
}

class CliDac : public testing::TestWithParam<DacCase> {};

TEST_P(CliDac, PrintsTheCodeSentAndTheVoltsItStandsFor) {
    const DacCase& c = GetParam();
    const Outcome run = RunCli({"--bench", "dac", c.request, "--format", "json"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, std::string("{\"requested_volts\":") + c.asRead + ",\"code\":" +
                           std::to_string(c.code) + ",\"volts\":" + c.volts +
                           ",\"clamped\":" + (c.clamped ? "true" : "false") + "}\n");
}

INSTANTIATE_TEST_SUITE_P(Requests, CliDac,
                         testing::Values(DacCase{"1.0", "1.0", 1638, "0.999755859375", false},
                                         DacCase{"2.5", "2.5", 4095, "2.4993896484375", false},
                                         DacCase{"1.2505", "1.2505", 2048, "1.25", false},
                                         DacCase{"0.0006", "0.0006", 0, "0.0", false},
                                         DacCase{"3", "3.0", 4095, "2.4993896484375", true},
                                         DacCase{"-0.5", "-0.5", 0, "0.0", true}));

TEST(CliDac, TextSaysWhenTheRequestWasClamped) {
    const Outcome high = RunCli({"--bench", "dac", "3.0"});
    EXPECT_EQ(high.exitStatus, 0) << high.err;
    EXPECT_EQ(high.out,
              "DAC: 3.0 V is outside its range of 0 to 2.5 V: clamped\n"
              "DAC: sent code 4095 (0xFFF), which stands for 2.4993896484375 V\n");
    const Outcome inRange = RunCli({"--bench", "dac", "2.0"});
    EXPECT_EQ(inRange.out, "DAC: sent code 3276 (0xCCC), which stands for 1.99951171875 V\n");
}

// --- data, status, control ---

TEST(CliData, TakesDecimalHexAndBinary) {
    for (const char* value : {"165", "0xA5", "0XA5", "A5h", "0b10100101"}) {
        SCOPED_TRACE(value);
        const Outcome run = RunCli({"--bench", "data", value});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, "Data register at 378h: wrote 0xA5 (0b10100101, 165)\n");
    }
    const Outcome json = RunCli({"--bench", "data", "0", "--format", "json"});
    EXPECT_EQ(json.out, "{\"address\":888,\"written\":0}\n");
}

TEST(CliStatus, NamesEveryLineWithItsLevel) {
    // Pins 11 (BUSY) and 12 (PAPER END) high; pin 15 (ERROR) floats high with the ADC idle.
    const Outcome bits = RunCli({"--bench", "--bench-status=0xA0", "status"});
    ASSERT_EQ(bits.exitStatus, 0) << bits.err;
    EXPECT_TRUE(Has(Lines(bits.out).at(0), "0x2F")) << bits.out;
    EXPECT_TRUE(Has(LineOf(bits.out, "BUSY"), "pin 11  bit 0")) << bits.out;
    EXPECT_TRUE(Has(LineOf(bits.out, "ACK"), "pin 10  bit 0")) << bits.out;
    EXPECT_TRUE(Has(LineOf(bits.out, "PAPER END"), "pin 12  bit 1")) << bits.out;
    EXPECT_TRUE(Has(LineOf(bits.out, "SELECT"), "pin 13  bit 0")) << bits.out;
    EXPECT_TRUE(Has(LineOf(bits.out, "ERROR"), "pin 15  bit 1")) << bits.out;

    const Outcome pins = RunCli({"--bench", "--bench-status=0xA0", "status", "--pins"});
    ASSERT_EQ(pins.exitStatus, 0) << pins.err;
    EXPECT_TRUE(Has(Lines(pins.out).at(0), "0xAF")) << pins.out;
    EXPECT_TRUE(Has(LineOf(pins.out, "BUSY"), "high")) << pins.out;
    EXPECT_TRUE(Has(LineOf(pins.out, "ACK"), "low")) << pins.out;
    EXPECT_TRUE(Has(LineOf(pins.out, "PAPER END"), "high")) << pins.out;
    EXPECT_TRUE(Has(LineOf(pins.out, "SELECT"), "low")) << pins.out;
    EXPECT_TRUE(Has(LineOf(pins.out, "ERROR"), "high")) << pins.out;
}

TEST(CliStatus, MachineFormats) {
    const Outcome csv = RunCli({"--bench", "--bench-status=0x50", "status", "--format=csv"});
    EXPECT_EQ(csv.out, "status,busy,ack,paper_end,select,error\n223,1,1,0,1,1\n");
    const Outcome json = RunCli({"--bench", "--bench-status=0x50", "status", "--pins",
                                 "--format", "json"});
    EXPECT_EQ(json.out, "{\"address\":889,\"status\":95,\"pin_levels\":true,\"busy\":0,"
                        "\"ack\":1,\"paper_end\":0,\"select\":1,\"error\":1}\n");
}

struct ControlCase {
    std::vector<std::string> args;
    int written;
};

TEST(CliControl, WritesTheNamedLines) {
    const ControlCase cases[] = {
        {{}, 0x00},
        {{"strobe", "init"}, 0x05},
        {{"strobe", "autofeed", "init", "select-in"}, 0x0F},
        {{"--pins"}, 0x0B},
        {{"--pins", "strobe", "autofeed", "init", "select-in"}, 0x04},
        {{"init", "--pins"}, 0x0F},
        {{"SELECT-IN", "select-in"}, 0x08},
    };
    for (const ControlCase& c : cases) {
        std::vector<std::string> args = {"--bench", "control"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--format", "csv"});
        const Outcome run = RunCli(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const auto lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out;
        EXPECT_EQ(lines[1].substr(0, 4 + std::to_string(c.written).size()),
                  "890," + std::to_string(c.written))
            << run.out;
    }
    const Outcome text = RunCli({"--bench", "control", "strobe", "--pins"});
    EXPECT_TRUE(Has(text.out, "wrote 0x0A, from pin levels")) << text.out;
    EXPECT_TRUE(Has(LineOf(text.out, "STROBE"), "pin 1   high")) << text.out;
    EXPECT_TRUE(Has(LineOf(text.out, "SELECT IN"), "pin 17  low")) << text.out;
}

// --- ports and the port choice ---

TEST(CliPorts, ListsTheThreePortsAsTheBiosRecordsThem) {
    const Outcome run = RunCli({"--bench", "ports"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "LPT1  378h (888)\nLPT2  278h (632)\nLPT3  D000h (53248)\n");

    // LPT3 is D000h whatever the BIOS says; a BIOS word of 0 is a missing port.
    const Outcome missing = RunCli({"--bench", "--bench-lpt1=0x3BC", "--bench-lpt2=0",
                                    "--format", "csv", "ports"});
    EXPECT_EQ(missing.out, "port,address,kernel_device,modes\nLPT1,956,,\nLPT2,,,\nLPT3,53248,,\n");
    const Outcome json = RunCli({"--bench", "--bench-lpt2=0", "ports", "--format", "json"});
    EXPECT_TRUE(Has(json.out, "{\"port\":\"LPT2\",\"address\":null,\"recorded\":false}"))
        << json.out;
    // The bench is a PC without a kernel: no kernel port list to set beside the BIOS's.
    EXPECT_TRUE(Has(json.out, "\"kernel_ports\":null}")) << json.out;
}

TEST(CliPort, ChoosesTheStatusRegisterOfThePortNamed) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, 0x379},
        {{"--port", "LPT2"}, 0x279},
        {{"--port", "lpt3"}, 0xD001},
        {{"--bench-lpt2=0x3BC", "--port=LPT2"}, 0x3BD},
        {{"--port", "0x2BC"}, 0x2BD},
        {{"--port", "2BCh"}, 0x2BD},
        {{"--port", "700"}, 701},
    };
    for (const auto& [options, statusAddress] : cases) {
        std::vector<std::string> args = {"--bench"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"status", "--format", "json"});
        const Outcome run = RunCli(args);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(Has(run.out, "{\"address\":" + std::to_string(statusAddress) + ","))
            << run.out;
    }
}

TEST(CliPort, TheToolsOptionsMixWithTheEngineOptions) {
    const Outcome run = RunCli({"--port", "LPT2", "--bench", "--format", "csv",
                                "--bench-status=0xF0", "status"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "status,busy,ack,paper_end,select,error\n127,0,1,1,1,1\n");
}

TEST(CliPort, AMissingPortIsAFaultWithWhatToDo) {
    const Outcome run = RunCli({"--bench", "--bench-lpt2=0", "--port", "LPT2", "adc"});
    ExpectFault(run, "Selected port doesn't exist");
    EXPECT_TRUE(Has(run.err, "LPT2")) << run.err;
    EXPECT_TRUE(Has(run.err, "--port")) << run.err;
}

TEST(CliEngine, ATraceThatCannotBeWrittenIsAFault) {
    const Outcome run = RunCli({"--bench", "--trace", "/nonexistent-dir/t.vcd", "adc"});
    ExpectFault(run, "/nonexistent-dir/t.vcd");
}

TEST(CliEngine, TheTraceRecordsTheCommandsLineChanges) {
    char path[] = "/tmp/pinwork-cli-trace-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const Outcome run = RunCli({"--bench", "--trace", path, "dac", "2.5"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::ifstream in(path);
    std::stringstream vcd;
    vcd << in.rdbuf();
    std::remove(path);
    EXPECT_TRUE(Has(vcd.str(), "$enddefinitions")) << vcd.str().substr(0, 400);
    EXPECT_GT(Lines(vcd.str()).size(), 40u) << "a DAC frame is 41 data writes";
}

// --- usage ---

struct UsageCase {
    std::vector<std::string> args;
    const char* says;
};

TEST(CliUsage, BadCommandLinesExitTwoWithTheUsageText) {
    const UsageCase cases[] = {
        {{"--bench", "data", "256"}, "'256'"},
        {{"--bench", "data", "xyz"}, "'xyz'"},
        {{"--bench", "data", "-1"}, "'-1'"},
        {{"--bench", "data"}, "data"},
        {{"--bench", "data", "1", "2"}, "'2'"},
        {{"--bench", "dac", "abc"}, "'abc'"},
        {{"--bench", "dac", "nan"}, "'nan'"},
        {{"--bench", "frob"}, "unknown command 'frob'"},
        {{"--bench"}, "no command"},
        {{"--bench", "--frob", "adc"}, "'--frob'"},
        {{"--bench", "status", "--frob"}, "'--frob'"},
        {{"--bench", "adc", "--data", "16"}, "'16'"},
        {{"--bench", "adc", "--data"}, "--data needs a value"},
        {{"--bench", "control", "strobe", "paper"}, "'paper'"},
        {{"--bench", "monitor", "--count", "0"}, "'0'"},
        {{"--bench", "monitor", "--interval", "0x10"}, "'0x10'"},
        {{"--bench", "monitor", "--dac", "one"}, "'one'"},
        {{"--bench", "monitor", "--control", "strobe,bogus"}, "'bogus'"},
        {{"--bench", "--port", "LPT4", "status"}, "'LPT4'"},
        {{"--bench", "--port", "0", "status"}, "'0'"},
        {{"--bench", "--port", "0xFFFE", "status"}, "'0xFFFE'"},
        {{"--bench", "--format", "xml", "status"}, "'xml'"},
        {{"--bench-adc=dead", "adc"}, "--bench"},
        {{"adc", "--bench-adc=dead"}, "--bench"},
        {{"--bench", "monitor", "--trace"}, "--trace needs a value"},
        {{"--bench", "adc", "--bench-adc", "bogus"}, "'bogus'"},
    };
    for (const UsageCase& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Outcome run = RunCli(c.args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Has(Lines(run.err).at(0), c.says)) << run.err;
        EXPECT_TRUE(Has(run.err, "Usage: pinwork-cli")) << run.err;
    }
}

TEST(CliUsage, HelpListsEveryCommandWithAnExample) {
    const Outcome run = RunCli({"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    for (const char* command :
         {"ports", "data", "status", "control", "adc", "dac", "monitor", "selftest"}) {
        SCOPED_TRACE(command);
        bool listed = false, example = false;
        for (const std::string& line : Lines(run.out)) {
            listed = listed || line.rfind(std::string("  ") + command + " ", 0) == 0;
            example = example || (Has(line, "    pinwork-cli ") &&
                                  Has(line + " ", std::string(" ") + command + " "));
        }
        EXPECT_TRUE(listed) << run.out;
        EXPECT_TRUE(example) << run.out;
    }
    for (const char* option : {"--port", "--format", "--bench", "--trace", "--direct-io"}) {
        EXPECT_TRUE(Has(run.out, option)) << option;
    }
    EXPECT_EQ(RunCli({"--bench", "adc", "--help"}).out, run.out);
}

TEST(CliUsage, Version) {
    const Outcome run = RunCli({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out.rfind("pinwork-cli ", 0), 0u) << run.out;
    EXPECT_EQ(RunCli({"-V"}).out, run.out);
}

TEST(CliVerbose, SaysEachStepOfOpeningThePortOnStderrOnly) {
    const Outcome quiet = RunCli({"--bench", "status"});
    EXPECT_EQ(quiet.err, "");
    const Outcome verbose = RunCli({"status", "--verbose", "--bench"});
    EXPECT_EQ(verbose.exitStatus, 0) << verbose.err;
    EXPECT_EQ(verbose.out, quiet.out);
    EXPECT_EQ(verbose.err,
              "pinwork: port backend: the simulated bench (no hardware is reached)\n"
              "pinwork: the port at 378h is open\n");
}

// Each --bench call is a bench of its own, as the help and the README say: a DAC set in one
// call is at its power-on 0 V in the next; within one monitor run it loops back.
TEST(CliBench, EachCallStartsAFreshBench) {
    ASSERT_EQ(RunCli({"--bench", "dac", "1.25"}).exitStatus, 0);
    EXPECT_EQ(RunCli({"--bench", "--format", "csv", "adc"}).out, "adc_volts,code\n0.0,0\n");
    const Outcome monitor =
        RunCli({"--bench", "monitor", "--count", "2", "--dac", "1.25", "--format", "csv"});
    EXPECT_EQ(cli_test::Fields(Lines(monitor.out).at(2)).at(1), "1.2493896484375") << monitor.out;
    EXPECT_TRUE(Has(RunCli({"--help"}).out, "starts a fresh simulated bench"));
}

// --- selftest ---

TEST(CliSelfTest, PassesOnTheBenchAndFailsWithAFaultyAdc) {
    const struct {
        std::vector<std::string> options;
        int exitStatus;
        const char* loopbackRow;  // the CSV row of the sweep
    } cases[] = {
        {{}, 0, "loopback,1,0,2"},
        {{"--bench-adc", "dead"}, 1, "loopback,0,,2"},
        {{"--bench-adc=absent"}, 1, "loopback,0,4095,2"},  // a floating line reads all ones
        {{"--bench-adc-volts", "2.5"}, 1, "loopback,0,4095,2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--bench", "selftest", "--format", "csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args.back());
        const Outcome run = RunCli(args);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 4u) << run.out;
        EXPECT_EQ(lines[0], "check,passed,measured,limit");
        EXPECT_EQ(lines[1], "status_stable,1,0,0");
        EXPECT_EQ(lines[2], "control_readback,1,0,0");
        EXPECT_EQ(lines[3], c.loopbackRow);
        EXPECT_EQ(Lines(run.err).size(), c.exitStatus == 0 ? 0u : 1u) << run.err;
    }
}

TEST(CliSelfTest, TextAndJsonSayTheSame) {
    const Outcome text = RunCli({"--bench", "selftest"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_TRUE(Has(text.out, "largest error 0 codes (limit 2)")) << text.out;
    EXPECT_EQ(Lines(text.out).back(), "Result: pass");

    const Outcome dead = RunCli({"--bench", "--bench-adc", "dead", "selftest"});
    EXPECT_EQ(Lines(dead.out).back(), "Result: FAIL");
    EXPECT_TRUE(Has(dead.out, "never signalled ready at 17 of 17 points")) << dead.out;

    const Outcome json = RunCli({"--bench", "selftest", "--format", "json"});
    EXPECT_EQ(Lines(json.out).size(), 1u);
    EXPECT_EQ(json.out.rfind("{\"address\":888,\"passed\":true,", 0), 0u) << json.out;
    EXPECT_TRUE(Has(json.out, "{\"volts\":1.25,\"dac_code\":2047,\"adc_code\":2047}"))
        << json.out;

    const Outcome skipped = RunCli({"--bench", "--bench-adc=dead", "selftest", "--no-loopback",
                                    "--format", "json"});
    EXPECT_EQ(skipped.exitStatus, 0) << skipped.err;
    EXPECT_TRUE(Has(skipped.out, "\"loopback\":null}")) << skipped.out;
}

}  // namespace
