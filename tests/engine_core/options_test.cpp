#include "platform/core/engine_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Args = std::vector<std::string>;

TEST(EngineOptions, BenchSettingsAndBackends) {
    ParsedOptions p = ParseEngineOptions(
        {"--bench", "--bench-lpt1", "0x3bc", "--bench-lpt2=0", "--bench-adc=dead",
         "--bench-adc-volts", "1.25", "--bench-status", "0xA0", "--trace", "run.vcd"},
        false);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.backend, PortBackendKind::kBench);
    EXPECT_EQ(p.options.benchLpt1, 0x3BC);
    EXPECT_EQ(p.options.benchLpt2, 0);
    EXPECT_EQ(p.options.benchAdcFault, BenchAdcFault::kDead);
    EXPECT_EQ(p.options.benchAdcVolts, 1.25);
    EXPECT_EQ(p.options.benchStatus, 0xA0);
    EXPECT_EQ(p.options.traceFile, "run.vcd");
    EXPECT_TRUE(p.rest.empty());

    EXPECT_EQ(ParseEngineOptions({}, false).options.backend, PortBackendKind::kPpdev);
    EXPECT_EQ(ParseEngineOptions({"--direct-io"}, false).options.backend, PortBackendKind::kDirect);
    EXPECT_EQ(ParseEngineOptions({"--bench", "--bench-lpt1=378h"}, false).options.benchLpt1, 0x378);
}

TEST(EngineOptions, BadOptionsAreUsageErrors) {
    const Args bad[] = {
        {"--bogus"},
        {"--trace"},
        {"--bench", "--bench-lpt1", "0x10000"},
        {"--bench", "--bench-lpt2", "-1"},
        {"--bench", "--bench-adc", "broken"},
        {"--bench", "--bench-adc-volts", "abc"},
        {"--bench", "--bench-status", "0x0F"},
        {"--bench-adc=dead"},  // a bench setting without the bench
    };
    for (const Args& args : bad) {
        EXPECT_NE(ParseEngineOptions(args, false).error, "") << args[0];
    }
}

TEST(EngineOptions, ACommandLineToolKeepsEverythingFromItsCommandOn) {
    ParsedOptions p = ParseEngineOptions({"--bench", "--port", "LPT2", "status", "--pins"}, true);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.rest, (Args{"--port", "LPT2", "status", "--pins"}));
    EXPECT_TRUE(ParseEngineOptions({"--help"}, false).options.help);
    EXPECT_TRUE(ParseEngineOptions({"--version"}, false).options.version);
    EXPECT_EQ(ParseEngineOptions({"file.txt"}, false).rest, Args{"file.txt"});
}
