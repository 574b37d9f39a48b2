// pinwork-cli's command line, run as a child process against the bench: the port it
// chooses, the engine's options among its own, the usage errors, the help and the version,
// what --verbose says, and that each --bench call is a fresh bench that reaches no real port.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

// --- ports and the port choice ---

TEST(CliPort, ChoosesTheStatusRegisterOfThePortNamed) {
    // The status register sits one above the port's base: 0x2BC gives 0x2BD, and 700, read as
    // decimal, gives 701. The first case names no port and gets LPT1, base 0x378. The lower-case
    // lpt3 shows that the name's case does not matter, and 2BCh that a trailing h marks
    // hexadecimal.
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
        // JSON carries the address in decimal, so 0x379 is looked for as 889. The comma in the
        // pattern ends the number, so 8890 would not match.
        EXPECT_TRUE(Has(run.out, "{\"address\":" + std::to_string(statusAddress) + ","))
            << run.out;
    }
}

TEST(CliPort, TheToolsOptionsMixWithTheEngineOptions) {
    const Outcome run = RunCli({"--port", "LPT2", "--bench", "--format", "csv",
                                "--bench-status=0xF0", "status"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // 0xF0 drives the four upper pins high and the port inverts BUSY, bit 7, so the upper half
    // reads 7. With the low four bits at 1 the byte is 0x7F, or 127: busy is 0 and the other
    // columns are 1.
    EXPECT_EQ(run.out, "status,busy,ack,paper_end,select,error\n127,0,1,1,1,1\n");
}

TEST(CliPort, AMissingPortIsAFaultWithWhatToDo) {
    // Address 0 takes LPT2 off the bench. The command line itself is well formed, so this ends
    // with status 1 as a fault, not with the 2 of a usage error.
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
    // mkstemp writes the chosen name over the X's, so the path must be a writable array and not a
    // pointer to a literal.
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
    // The header's lines count here too, so 40 is a lower bound and not the exact size of a frame.
    EXPECT_GT(Lines(vcd.str()).size(), 40u) << "a DAC frame is 41 data writes";
}

// --- usage ---

struct UsageCase {
    std::vector<std::string> args;
    // Text that the first stderr line must contain. Where a value is at fault it is given with its
    // quotes, so the message has to repeat that very value.
    const char* says;
};

// A usage error is two lines, the reason and where to read more, so that the reason does not
// scroll away behind the help.
TEST(CliUsage, BadCommandLinesExitTwoWithTheReasonAndWhereToReadMore) {
    // The engine's --bench-adc is tried before and after the command, since it must be refused
    // without --bench in either place. A value missing at the end of the line is a separate case
    // from a bad value.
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
        const std::vector<std::string> lines = Lines(run.err);
        // The checks below index lines[0] and lines[1], so any other count has to stop the test
        // here.
        ASSERT_EQ(lines.size(), 2u) << run.err;
        // Searching backwards from position 0 can match only at position 0, which makes this a
        // test for a prefix.
        EXPECT_EQ(lines[0].rfind("pinwork-cli: ", 0), 0u) << run.err;
        EXPECT_TRUE(Has(lines[0], c.says)) << run.err;
        EXPECT_EQ(lines[1], "Try 'pinwork-cli --help'.");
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
            // The space added to the line lets a command match when it is the last word, as in
            // "pinwork-cli ports". The spaces around the name keep "adc" from matching inside
            // "--bench-adc".
            example = example || (Has(line, "    pinwork-cli ") &&
                                  Has(line + " ", std::string(" ") + command + " "));
        }
        EXPECT_TRUE(listed) << run.out;
        EXPECT_TRUE(example) << run.out;
    }
    for (const char* option : {"--port", "--format", "--bench", "--trace", "--direct-io"}) {
        EXPECT_TRUE(Has(run.out, option)) << option;
    }
    // --help wins even after a complete command: the output is the help alone, with no ADC reading
    // in it.
    EXPECT_EQ(RunCli({"--bench", "adc", "--help"}).out, run.out);
}

TEST(CliUsage, Version) {
    const Outcome run = RunCli({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out.rfind("pinwork-cli ", 0), 0u) << run.out;
    EXPECT_EQ(RunCli({"-V"}).out, run.out);
}

TEST(CliVerbose, SaysEachStepOfOpeningThePortOnStderrOnly) {
    // The quiet run is the baseline: its stdout must stay the same at each level of verbosity, so
    // that scripts reading it are not disturbed.
    const Outcome quiet = RunCli({"--bench", "status"});
    EXPECT_EQ(quiet.err, "");
    const Outcome verbose = RunCli({"status", "--verbose", "--bench"});
    EXPECT_EQ(verbose.exitStatus, 0) << verbose.err;
    EXPECT_EQ(verbose.out, quiet.out);
    EXPECT_EQ(verbose.err,
              "pinwork-cli: port backend: the simulated bench (no hardware is reached)\n"
              "pinwork-cli: the port at 378h is open\n");
    EXPECT_EQ(RunCli({"--bench", "-v", "status"}).err, verbose.err);
    // The second level adds each access to the port's registers, the status read here.
    const Outcome accesses = RunCli({"--bench", "-vv", "status"});
    EXPECT_EQ(accesses.out, quiet.out);
    EXPECT_EQ(accesses.err,
              "pinwork-cli: port backend: the simulated bench (no hardware is reached)\n"
              "pinwork-cli: the port at 378h is open, its accesses observed (trace, bus view, "
              "-vv)\n"
              "pinwork-cli: port: read status 8Fh\n");
    // The short and long forms add up, so one of each reaches the second level just as -vv does.
    EXPECT_EQ(RunCli({"--bench", "-v", "status", "--verbose"}).err, accesses.err);
    EXPECT_EQ(RunCli({"--bench", "-vvv", "status"}).err, accesses.err) << "two levels only";
}

// Each --bench call is a bench of its own, as the help and the README say: a DAC set in one
// call is at its power-on 0 V in the next; within one monitor run it loops back.
TEST(CliBench, EachCallStartsAFreshBench) {
    ASSERT_EQ(RunCli({"--bench", "dac", "1.25"}).exitStatus, 0);
    EXPECT_EQ(RunCli({"--bench", "--format", "csv", "adc"}).out, "adc_volts,code\n0.0,0\n");
    const Outcome monitor =
        RunCli({"--bench", "monitor", "--count", "2", "--dac", "1.25", "--format", "csv"});
    // Index 2 is the second row, after the header and the first row, whose ADC reading comes
    // before the DAC is set. Field 1 is adc_volts. The converters work in steps, so 1.25 V reads
    // back slightly low. On short output, at() throws and fails the test instead of reading past
    // the end.
    EXPECT_EQ(cli_test::Fields(Lines(monitor.out).at(2)).at(1), "1.2493896484375") << monitor.out;
    EXPECT_TRUE(Has(RunCli({"--help"}).out, "starts a fresh simulated bench"));
}

// A port named for LPT1 or LPT2 is a real one: the bench, which reaches none, refuses it.
TEST(CliPortsNamed, TheBenchRefusesARealPortNamedForLpt1OrLpt2) {
    const Outcome run = RunCli({"--bench", "--lpt2", "0x278", "ports"});
    // The conflict is found from the options alone, so it counts as a usage error and no ports are
    // listed.
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Has(run.err, "--lpt2 names a real port, which --bench does not reach")) << run.err;
}

}  // namespace
