// The bench's settings as a program takes them: through the engine's options, with the bench
// registered as in pinwork and pinwork-cli, down to the port and the memory the engine reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_backend.h"
#include "platform/io.h"
#include "platform/memory.h"
#include "platform/start/engine_options.h"
#include "port/spp_lines.h"

namespace {

using Args = std::vector<std::string>;

// Follows one set of options from parsing through ApplyEngineOptions to what the engine's own
// memory and port calls return, so a value lost at either stage fails here.
TEST(BenchOptions, SettingsReachThePortAndMemoryOfTheEngine) {
    // The arguments mix the two accepted spellings, a value as the next argument and a value after
    // an equals sign, so both are parsed in one pass.
    const ParsedOptions parsed = ParseEngineOptions(
        {"--bench", "--bench-lpt1", "0x3bc", "--bench-lpt2=0", "--bench-adc=dead",
         "--bench-adc-volts", "1.25", "--bench-status", "0xA0", "--bench-conversion-reads=7"},
        false);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.plugin, "--bench");
    // The settings are held through a base type; the cast gives null for any other settings type,
    // so the assertion must come before the dereference.
    const auto* settings = dynamic_cast<const bench::BenchSettings*>(parsed.options.pluginSettings.get());
    ASSERT_NE(settings, nullptr);
    const bench::BenchOptions& o = settings->options;
    EXPECT_EQ(o.lpt1, 0x3BC);
    EXPECT_EQ(o.lpt2, 0);
    EXPECT_EQ(o.adcFault, bench::AdcFault::kDead);
    EXPECT_EQ(o.adcVolts, 1.25);
    EXPECT_EQ(o.status, 0xA0);
    EXPECT_EQ(o.conversionReads, 7);

    std::string error;
    ASSERT_TRUE(ApplyEngineOptions(parsed.options, &error)) << error;
    // The filler differs from every expected byte: LPT2 is set to 0, and a zeroed buffer would
    // pass even if nothing had been read.
    std::uint8_t bios[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(ReadFromPhysicalMemory(0x408, bios, 4), 1);
    // The BIOS words are little-endian: bytes 0xBC, 0x03 combine to 0x3BC. The LPT2 word follows
    // at 0x40A.
    EXPECT_EQ(bios[0] | bios[1] << 8, 0x3BC);
    EXPECT_EQ(bios[2] | bios[3] << 8, 0);

    char reason[256] = "";
    ASSERT_EQ(OpenPort(0x3BC, reason, sizeof reason), PORT_OK) << reason;
    // Pins 11 and 12 high, 10 and 13 low, the dead ADC's output low: BUSY reads 0 (inverted),
    // PAPER END 1, ERROR 0, and the bits with no pin 1.
    EXPECT_EQ(inp(0x3BD), STATUS_PAPER_END | STATUS_NO_PIN);
    ClosePort();
}

TEST(BenchOptions, BadSettingsNameTheSettingAndTheValue) {
    struct Case {
        Args args;
        std::string error;
    };
    // The whole message is compared, so rewording one in the parser means changing it here.
    // 0x10000 is one past the largest 16-bit word, and 0x0F has only bits outside 7..4.
    const Case cases[] = {
        {{"--bench", "--bench-lpt1", "0x10000"},
         "--bench-lpt1: '0x10000' is no 16-bit word (e.g. 0x378, 378h, 888, 0)"},
        {{"--bench", "--bench-lpt2=-1"},
         "--bench-lpt2: '-1' is no 16-bit word (e.g. 0x378, 378h, 888, 0)"},
        {{"--bench", "--bench-adc", "broken"}, "--bench-adc: 'broken' is none of ok, absent, dead"},
        {{"--bench", "--bench-adc-volts", "abc"}, "--bench-adc-volts: 'abc' is no voltage"},
        {{"--bench", "--bench-status", "0x0F"},
         "--bench-status: '0x0F' is no set of levels (bits 7..4 = pins 11, 10, 12, 13, e.g. "
         "0xF0)"},
        {{"--bench", "--bench-conversion-reads=1000001"},
         "--bench-conversion-reads: '1000001' is no count"},
        {{"--bench", "--bench-adc"}, "option --bench-adc needs a value"},
        {{"--bench-adc=dead"}, "--bench-adc is a setting of --bench: it needs --bench"},
        {{"--direct-io", "--bench-lpt1", "0"},
         "--bench-lpt1 is a setting of --bench: it needs --bench"},
        {{"--bench", "--bench-adc", std::string(100000, 'z')},  // cut, not echoed whole
         "--bench-adc: '" + std::string(60, 'z') +
             "... (100000 bytes)' is none of ok, absent, dead"},
        {{"--bench", "--bench-adcx=1"}, "unknown option '--bench-adcx=1'"},
    };
    // These cases are only parsed, never applied, so they leave the bench as it was. The last
    // argument identifies the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(ParseEngineOptions(c.args, false).error, c.error) << c.args.back();
    }
}

}  // namespace
