// pinwork-cli's one-shot commands, run as a child process against the bench: what each
// prints, whole, in each format, and its exit status; the ADC, the DAC, the data and control
// registers and the self-test.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_expect.h"
#include "run_cli.h"

namespace {

using cli_test::ExpectFault;
using cli_test::Has;
using cli_test::Lines;
using cli_test::Outcome;
using cli_test::RunCli;

// --- every command in every format: the whole output ---

struct OutputCase {
    const char* name;
    std::vector<std::string> command;  // after --bench
    const char* format;
    const char* out;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class CliOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(CliOutput, IsWholeAndExact) {
    const OutputCase& c = GetParam();
    std::vector<std::string> args = {"--bench", "--format", c.format};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const Outcome run = RunCli(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
}

// The bench: LPT1 378h, LPT2 278h; --bench-status sets pins 11, 10, 12, 13 from bits 7 to 4;
// pin 15 is high with the ADC idle; the unused status bits 0 to 2 read 1. BUSY is inverted
// at its pin, and so are STROBE, AUTOFEED and SELECT IN.
const OutputCase kOutputs[] = {
    // Each entry says where its address came from: the bench's BIOS words, LPT3's fixed D000h.
    {"ports_text", {"ports"}, "text",
     "LPT1  378h (888)  bench\nLPT2  278h (632)  bench\nLPT3  D000h (53248)  fixed\n"},
    {"ports_missing_text", {"--bench-lpt1=0x3BC", "--bench-lpt2=0", "ports"}, "text",
     "LPT1  3BCh (956)  bench\nLPT2  missing (no address recorded)  bench\n"
     "LPT3  D000h (53248)  fixed\n"},
    // The bench is a PC without a kernel: no kernel port list beside the BIOS's.
    {"ports_missing_csv", {"--bench-lpt1=0x3BC", "--bench-lpt2=0", "ports"}, "csv",
     "port,address,source,bios_readable,kernel_device,modes\n"
     "LPT1,956,bench,1,,\nLPT2,,bench,1,,\nLPT3,53248,fixed,1,,\n"},
    {"ports_missing_json", {"--bench-lpt1=0x3BC", "--bench-lpt2=0", "ports"}, "json",
     R"({"ports":[{"port":"LPT1","address":956,"recorded":true,"source":"bench"},)"
     R"({"port":"LPT2","address":null,"recorded":false,"source":"bench"},)"
     R"({"port":"LPT3","address":53248,"recorded":true,"source":"fixed"}],)"
     R"("bios_readable":true,"kernel_ports":null})" "\n"},

    {"data_text", {"data", "0xA5"}, "text",
     "Data register at 378h: wrote 0xA5 (0b10100101, 165)\n"},
    {"data_csv", {"data", "0xA5"}, "csv", "address,written\n888,165\n"},
    {"data_json", {"data", "0xA5"}, "json", R"({"address":888,"written":165})" "\n"},

    // Each status line and each control line has its own pair of values in the two rows of a
    // format, so that no two columns can be swapped unseen.
    {"status_text", {"--bench-status=0xB0", "status"}, "text",
     "Status register at 379h: 0x3F, register bits (BUSY: bit 1 = pin 11 low)\n"
     "  BUSY       pin 11  bit 0\n"
     "  ACK        pin 10  bit 0\n"
     "  PAPER END  pin 12  bit 1\n"
     "  SELECT     pin 13  bit 1\n"
     "  ERROR      pin 15  bit 1  (the ADC's serial output)\n"},
    {"status_csv", {"--bench-status=0xB0", "status"}, "csv",
     "status,busy,ack,paper_end,select,error\n63,0,0,1,1,1\n"},
    {"status_json", {"--bench-status=0xB0", "status"}, "json",
     R"({"address":889,"status":63,"pin_levels":false,"busy":0,"ack":0,"paper_end":1,)"
     R"("select":1,"error":1})" "\n"},
    {"status_pins_text", {"--bench-status=0x50", "status", "--pins"}, "text",
     "Status register at 379h: 0x5F, as pin levels\n"
     "  BUSY       pin 11  low\n"
     "  ACK        pin 10  high\n"
     "  PAPER END  pin 12  low\n"
     "  SELECT     pin 13  high\n"
     "  ERROR      pin 15  high  (the ADC's serial output)\n"},
    {"status_pins_csv", {"--bench-status=0x50", "status", "--pins"}, "csv",
     "status,busy,ack,paper_end,select,error\n95,0,1,0,1,1\n"},
    {"status_pins_json", {"--bench-status=0x50", "status", "--pins"}, "json",
     R"({"address":889,"status":95,"pin_levels":true,"busy":0,"ack":1,"paper_end":0,)"
     R"("select":1,"error":1})" "\n"},

    {"control_text", {"control", "strobe", "init"}, "text",
     "Control register at 37Ah: wrote 0x05, from register bits\n"
     "  STROBE     pin 1   bit 1\n"
     "  AUTOFEED   pin 14  bit 0\n"
     "  INIT       pin 16  bit 1\n"
     "  SELECT IN  pin 17  bit 0\n"},
    {"control_csv", {"control", "strobe", "init"}, "csv",
     "address,written,strobe,autofeed,init,select_in\n890,5,1,0,1,0\n"},
    {"control_json", {"control", "strobe", "init"}, "json",
     R"({"address":890,"written":5,"pin_levels":false,"strobe":1,"autofeed":0,"init":1,)"
     R"("select_in":0})" "\n"},
    {"control_pins_text", {"control", "strobe", "autofeed", "--pins"}, "text",
     "Control register at 37Ah: wrote 0x08, from pin levels\n"
     "  STROBE     pin 1   high\n"
     "  AUTOFEED   pin 14  high\n"
     "  INIT       pin 16  low\n"
     "  SELECT IN  pin 17  low\n"},
    {"control_pins_csv", {"control", "strobe", "autofeed", "--pins"}, "csv",
     "address,written,strobe,autofeed,init,select_in\n890,8,1,1,0,0\n"},
    {"control_pins_json", {"control", "strobe", "autofeed", "--pins"}, "json",
     R"({"address":890,"written":8,"pin_levels":true,"strobe":1,"autofeed":1,"init":0,)"
     R"("select_in":0})" "\n"},

    // 0.5 V is code 819 (0.5 / 2.5 × 4096, truncated), which stands for 2.5 × 819 / 4096 V.
    {"adc_text", {"--bench-adc-volts=0.5", "adc"}, "text",
     "ADC: 0.4998779296875 V (code 819)\n"},
    {"adc_csv", {"--bench-adc-volts=0.5", "adc"}, "csv", "adc_volts,code\n0.4998779296875,819\n"},
    {"adc_json", {"--bench-adc-volts=0.5", "adc"}, "json",
     R"({"adc_volts":0.4998779296875,"code":819})" "\n"},

    // 1.0 V is code 1638 (1.0 / 2.5 × 4095, truncated); 3.0 V is clamped to full scale.
    {"dac_text", {"dac", "1.0"}, "text",
     "DAC: sent code 1638 (0x666), which stands for 0.999755859375 V\n"},
    {"dac_csv", {"dac", "1.0"}, "csv",
     "requested_volts,code,volts,clamped\n1.0,1638,0.999755859375,0\n"},
    {"dac_json", {"dac", "1.0"}, "json",
     R"({"requested_volts":1.0,"code":1638,"volts":0.999755859375,"clamped":false})" "\n"},
    {"dac_clamped_text", {"dac", "3.0"}, "text",
     "DAC: 3.0 V is outside its range of 0 to 2.5 V: clamped\n"
     "DAC: sent code 4095 (0xFFF), which stands for 2.4993896484375 V\n"},
    {"dac_clamped_csv", {"dac", "3.0"}, "csv",
     "requested_volts,code,volts,clamped\n3.0,4095,2.4993896484375,1\n"},
    {"dac_clamped_json", {"dac", "3.0"}, "json",
     R"({"requested_volts":3.0,"code":4095,"volts":2.4993896484375,"clamped":true})" "\n"},
};

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, CliOutput, testing::ValuesIn(kOutputs),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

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

// --- data, status, control ---

TEST(CliData, TakesDecimalHexAndBinary) {
    for (const char* value : {"165", "0xA5", "0XA5", "A5h", "0b10100101"}) {
        SCOPED_TRACE(value);
        const Outcome run = RunCli({"--bench", "data", value});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, "Data register at 378h: wrote 0xA5 (0b10100101, 165)\n");
    }
}

struct ControlCase {
    std::vector<std::string> args;
    const char* row;  // the address, the byte written, then STROBE, AUTOFEED, INIT, SELECT IN
};

// The lines named go on, the rest off; with --pins "on" is a high pin, so the inverted lines
// are written as 0.
TEST(CliControl, WritesTheNamedLines) {
    const ControlCase cases[] = {
        {{}, "890,0,0,0,0,0"},
        {{"strobe", "init"}, "890,5,1,0,1,0"},
        {{"strobe", "autofeed", "init", "select-in"}, "890,15,1,1,1,1"},
        {{"--pins"}, "890,11,0,0,0,0"},
        {{"--pins", "strobe", "autofeed", "init", "select-in"}, "890,4,1,1,1,1"},
        {{"init", "--pins"}, "890,15,0,0,1,0"},
        {{"SELECT-IN", "select-in"}, "890,8,0,0,0,1"},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<std::string> args = {"--bench", "control"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--format", "csv"});
        const Outcome run = RunCli(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, std::string("address,written,strobe,autofeed,init,select_in\n") +
                               c.row + "\n");
    }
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
        // Reading low fails as reading high does: 0 V against the sweep's top code.
        {{"--bench-adc-volts", "0"}, 1, "loopback,0,4095,2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--bench", "selftest", "--format", "csv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args.back());
        const Outcome run = RunCli(args);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 5u) << run.out;
        EXPECT_EQ(lines[0], "check,passed,measured,limit");
        EXPECT_EQ(lines[1], "status_stable,1,0,0");
        EXPECT_EQ(lines[2], "control_readback,1,0,0");
        EXPECT_EQ(lines[3], "data_readback,1,0,0");
        EXPECT_EQ(lines[4], c.loopbackRow);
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
