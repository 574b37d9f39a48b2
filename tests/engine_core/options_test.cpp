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

// A command line with two backends is refused whatever their order, naming both: taking the
// last one would let a run meant for the bench reach the machine's ports.
TEST(EngineOptions, TwoBackendsAreAUsageErrorNamingBoth) {
    for (const Args& args : {Args{"--bench", "--direct-io"}, Args{"--direct-io", "--bench"},
                             Args{"--direct-io", "--trace", "t.vcd", "--bench"}}) {
        for (bool tool : {false, true}) {
            const std::string error = ParseEngineOptions(args, tool).error;
            EXPECT_NE(error.find("--bench"), std::string::npos) << error;
            EXPECT_NE(error.find("--direct-io"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    // The same option twice chooses one backend.
    EXPECT_EQ(ParseEngineOptions({"--bench", "--bench"}, false).error, "");
}

TEST(EngineOptions, ABenchSettingWithoutTheBenchIsNamed) {
    for (const char* setting : {"--bench-lpt1", "--bench-adc", "--bench-adc-volts",
                                "--bench-status", "--bench-conversion-reads"}) {
        const std::string value = std::string(setting) == "--bench-adc" ? "ok" : "0x80";
        for (const Args& args : {Args{setting, value}, Args{"--direct-io", setting, value}}) {
            const std::string error = ParseEngineOptions(args, true).error;
            EXPECT_NE(error.find(std::string(setting) + " is a setting of the simulated bench"),
                      std::string::npos)
                << error;
        }
    }
}

TEST(EngineOptions, AnEmptyTraceFileNameIsAUsageError) {
    for (const Args& args : {Args{"--trace", ""}, Args{"--trace="}}) {
        EXPECT_EQ(ParseEngineOptions(args, false).error, "--trace needs a file name");
    }
}

TEST(EngineOptions, AHugeArgumentIsCutInMessages) {
    const std::string huge(100000, 'x');
    const std::string error = ParseEngineOptions({"--bench", "--bench-adc", huge}, false).error;
    EXPECT_LT(error.size(), 200u);
    EXPECT_NE(error.find("'" + std::string(60, 'x') + "... (100000 bytes)'"),
              std::string::npos)
        << error;
    EXPECT_EQ(Shown(std::string(60, 'y')), std::string(60, 'y'));  // short text stays whole
    // A cut never splits a UTF-8 sequence: 59 ASCII bytes, then a two-byte character.
    const std::string utf8 = std::string(59, 'a') + "\xC3\xA9" + std::string(10, 'b');
    EXPECT_EQ(Shown(utf8), std::string(59, 'a') + "... (71 bytes)");
}
