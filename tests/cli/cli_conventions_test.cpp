// pinwork-cli's command line as people used to GNU tools expect it: short forms, '--',
// two-line usage errors, every message under the tool's own name, a help text whose examples
// work, and the bench's refusal of the host's device files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/temp_dir.h"
#include "cli/args.h"
#include "run_cli.h"

namespace {

using cli_test::Lines;
using cli_test::Outcome;
using cli_test::RunCli;
using Args = std::vector<std::string>;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Joined(const Args& args) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    return line;
}

// A short form, a cluster or an attached value gives what the long option gives.
TEST(CliConventions, ShortFormsAreTheLongOptions) {
    const struct {
        Args shortForm;
        Args longForm;
    } kCases[] = {
        {{"--bench", "-p", "LPT2", "status"}, {"--bench", "--port", "LPT2", "status"}},
        {{"--bench", "-pLPT2", "status"}, {"--bench", "--port=LPT2", "status"}},
        {{"--bench", "-f", "json", "status"}, {"--bench", "--format", "json", "status"}},
        {{"--bench", "status", "-fcsv"}, {"--bench", "status", "--format=csv"}},
        {{"--bench", "-vfjson", "adc"}, {"--bench", "--verbose", "--format", "json", "adc"}},
        {{"--bench", "-vv", "adc"}, {"--bench", "--verbose", "--verbose", "adc"}},
        {{"-h"}, {"--help"}},
        {{"--bench", "adc", "-h"}, {"--help"}},
        {{"-V"}, {"--version"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Joined(c.shortForm));
        const Outcome s = RunCli(c.shortForm);
        const Outcome l = RunCli(c.longForm);
        EXPECT_EQ(s.exitStatus, 0) << s.err;
        EXPECT_EQ(s.out, l.out);
        EXPECT_EQ(s.err, l.err);
    }
    // -t traces as --trace does.
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string a = (dir / "pinwork-cli-short-t.vcd").string();
    const std::string b = (dir / "pinwork-cli-long-trace.vcd").string();
    ASSERT_EQ(RunCli({"--bench", "-t", a, "adc"}).exitStatus, 0);
    ASSERT_EQ(RunCli({"--bench", "--trace", b, "adc"}).exitStatus, 0);
    EXPECT_GT(std::filesystem::file_size(a), 100u);
    EXPECT_EQ(std::filesystem::file_size(a), std::filesystem::file_size(b));
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

// "--" ends the options wherever it stands: what follows is the command or its operands.
TEST(CliConventions, DoubleDashEndsTheOptionsAnywhere) {
    const Outcome negative = RunCli({"--bench", "--", "dac", "-0.5"});
    EXPECT_EQ(negative.exitStatus, 0) << negative.err;
    EXPECT_TRUE(Has(negative.out, "clamped")) << negative.out;
    EXPECT_EQ(RunCli({"--bench", "dac", "--", "1.25"}).out, RunCli({"--bench", "dac", "1.25"}).out);
    EXPECT_EQ(RunCli({"--bench", "--", "adc"}).out, RunCli({"--bench", "adc"}).out);

    const struct {
        Args args;
        const char* says;
    } kRefused[] = {
        {{"--", "--bench", "adc"}, "pinwork-cli: unknown command '--bench'"},
        {{"--bench", "adc", "--", "--data", "1"}, "pinwork-cli: adc: unexpected argument '--data'"},
        {{"--bench", "control", "--", "--pins"}, "pinwork-cli: control: '--pins' is none of"},
        {{"--bench", "--", "-h"}, "pinwork-cli: unknown command '-h'"},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(Joined(c.args));
        const Outcome run = RunCli(c.args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).at(0).rfind(c.says, 0), 0u) << run.err;
    }
}

// Faults of the command line itself, each as two lines: the reason, then where to read more.
TEST(CliConventions, UsageErrorsAreTwoLines) {
    const struct {
        Args args;
        const char* reason;
    } kCases[] = {
        {{"--bench", "-x", "adc"}, "pinwork-cli: unknown option '-x'"},
        {{"--bench", "-vx", "adc"}, "pinwork-cli: unknown option '-x'"},
        {{"--bench", "adc", "-p"}, "pinwork-cli: option -p needs a value"},
        {{"--bench", "adc", "--port"}, "pinwork-cli: option --port needs a value"},
        {{"--bench", "--pins=yes", "status"}, "pinwork-cli: option --pins takes no value"},
        {{"--bench", "adc", "--pins"}, "pinwork-cli: adc: --pins is an option of status and "
                                      "control only"},
        {{"--pins", "--bench", "adc"}, "pinwork-cli: adc: --pins is an option of status and "
                                      "control only"},
        {{"--bench", "--bus-view", "adc"},
         "pinwork-cli: --bus-view opens a window: it is an option of pinwork, not of "
         "pinwork-cli"},
        {{"--bench", "--quit-after", "5", "adc"},
         "pinwork-cli: --quit-after is an option of pinwork, not of pinwork-cli"},
        {{"--bench"}, "pinwork-cli: no command given"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Joined(c.args));
        const Outcome run = RunCli(c.args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string(c.reason) + "\nTry 'pinwork-cli --help'.\n");
    }
    // A command's option before the command is taken once the command is known.
    EXPECT_EQ(RunCli({"--pins", "--bench", "status"}).out,
              RunCli({"--bench", "status", "--pins"}).out);
}

// Every line the tool writes on stderr starts with its own name, the engine's notes too.
TEST(CliConventions, EveryMessageStartsWithTheToolsName) {
    const Args kRuns[] = {
        {"--bench", "-vv", "monitor", "--count", "2", "--interval", "0"},
        {"--bench", "--bench-adc", "dead", "-v", "adc"},
        {"--bench", "-v", "--trace", "/nonexistent-dir/run.vcd", "adc"},
        {"--bench", "--bench-lpt1", "0", "-v", "status"},
        {"--bench", "data", "0x0xA5"},
    };
    for (const Args& args : kRuns) {
        SCOPED_TRACE(Joined(args));
        const Outcome run = RunCli(args);
        ASSERT_FALSE(run.err.empty());
        for (const std::string& line : Lines(run.err)) {
            if (line == "Try 'pinwork-cli --help'.") continue;
            EXPECT_EQ(line.rfind("pinwork-cli: ", 0), 0u) << line;
        }
    }
}

// The bench is a PC of its own, with no kernel: the host's device files name none of its
// ports, and the host's list is not asked (nor its driver, nor modprobe advised).
TEST(CliConventions, TheBenchRefusesTheHostsDeviceFiles) {
    for (const Args& args : {Args{"--bench", "--port", "/dev/parport0", "status"},
                             Args{"status", "-p/dev/parport3", "--bench"},
                             Args{"--bench", "--port=/dev/parport0", "ports"}}) {
        SCOPED_TRACE(Joined(args));
        const Outcome run = RunCli(args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 2u) << run.err;
        EXPECT_TRUE(Has(lines[0], "--bench has no kernel ports")) << run.err;
        EXPECT_FALSE(Has(run.err, "modprobe")) << run.err;
    }
    // Its own ports by name or address are fine.
    EXPECT_EQ(RunCli({"--bench", "--port", "0x378", "status"}).exitStatus, 0);
    EXPECT_EQ(RunCli({"--bench", "--port", "LPT2", "status"}).exitStatus, 0);
}

// Numbers in the documented forms only, whole on the command line.
TEST(CliConventions, NumbersInTheDocumentedFormsOnly) {
    const struct {
        Args args;
        int exitStatus;
    } kCases[] = {
        {{"--bench", "data", "0xA5"}, 0},  {{"--bench", "data", "0x0xA5"}, 2},
        {{"--bench", "data", "A5h"}, 0},   {{"--bench", "data", "A5hh"}, 2},
        {{"--bench", "data", "0b101"}, 0}, {{"--bench", "data", "0b0b101"}, 2},
        {{"--bench", "-p", "0x378", "status"}, 0}, {{"--bench", "-p", "0x0x378", "status"}, 2},
        {{"--bench", "dac", "1.25"}, 0},   {{"--bench", "dac", "0x1.4p0"}, 2},
        {{"--bench", "dac", "-1e0"}, 0},   {{"--bench", "dac", "-inf"}, 2},
        {{"--bench", "monitor", "--dac", "1", "--count", "1"}, 0},
        {{"--bench", "monitor", "--dac", "nan", "--count", "1"}, 2},
        {{"--bench", "--bench-adc-volts", "0.5", "adc"}, 0},
        {{"--bench", "--bench-adc-volts", "0x1p-1", "adc"}, 2},
        {{"--bench", "--bench-lpt1", "0x3BC", "ports"}, 0},
        {{"--bench", "--bench-lpt1", "0x0x3BC", "ports"}, 2},
        {{"--bench", "adc", "--data", "0xF"}, 0}, {{"--bench", "adc", "--data", "0x0xF"}, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Joined(c.args));
        const Outcome run = RunCli(c.args);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    }
}

// Whether `example` uses the option: by its name (alone or with "=value"), its short form,
// or its short form in a cluster ("-vv").
bool Names(const std::string& example, const OptionDef& def) {
    std::istringstream words(example);
    std::string word;
    while (words >> word) {
        if (word == def.name || word.rfind(def.name + "=", 0) == 0) return true;
        if (def.shortName != 0 && word.size() > 1 && word[0] == '-' && word[1] != '-' &&
            word.find(def.shortName) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The words of one example line of the help, without the program and any redirection, each
// file it writes put in `dir`.
Args ExampleArgs(const std::string& line, const std::filesystem::path& dir) {
    std::istringstream words(line);
    std::string word;
    words >> word;  // pinwork-cli
    if (word == "sudo") words >> word;
    Args args;
    while (words >> word && word != ">") {
        args.push_back(word.size() > 4 && word.substr(word.size() - 4) == ".vcd"
                           ? (dir / word).string()
                           : word);
    }
    return args;
}

// The help opens with an example that works without hardware, and gives each option an
// example that names it; every example on the bench runs as written.
TEST(CliConventions, TheHelpsExamplesWork) {
    const Outcome help = RunCli({"--help"});
    ASSERT_EQ(help.exitStatus, 0);
    const std::vector<std::string> lines = Lines(help.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Usage: pinwork-cli ", 0), 0u);
    const std::string first = lines[2].substr(lines[2].find_first_not_of(' '));
    EXPECT_EQ(first.rfind("pinwork-cli --bench ", 0), 0u) << lines[2];

    // An example is a line of its own: the command line, indented (after sudo for a real
    // port).
    std::vector<std::string> examples;
    for (const std::string& line : lines) {
        const std::size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && at >= 2 &&
            (line.compare(at, 12, "pinwork-cli ") == 0 ||
             line.compare(at, 17, "sudo pinwork-cli ") == 0)) {
            examples.push_back(line.substr(at));
        }
    }
    EXPECT_EQ(examples.front(), first);
    for (const OptionDef* def : cli::CommandLineTable()) {
        SCOPED_TRACE(def->name);
        EXPECT_FALSE(def->example.empty());
        EXPECT_NE(std::find(examples.begin(), examples.end(), def->example), examples.end());
        EXPECT_TRUE(Names(def->example, *def)) << def->example;
    }
    // A directory of this run's own: test runs of other build trees may be going at once.
    const TempDir temp;
    const std::filesystem::path& dir = temp.path();
    int run = 0;
    for (const std::string& example : examples) {
        if (Has(example, "sudo") ||
            (!Has(example, "--bench") && !Has(example, "--help") && !Has(example, "--version"))) {
            continue;  // a real port: not on this machine
        }
        SCOPED_TRACE(example);
        if (Has(example, "serve")) {
            // A server runs until it is stopped (the SCPI tests run it): here its line must
            // only parse.
            const Args args = ExampleArgs(example, dir);
            EXPECT_EQ(cli::ParseCommandLine(std::vector<std::string>(args.begin(), args.end()))
                          .error,
                      "");
            continue;
        }
        const Outcome outcome = RunCli(ExampleArgs(example, dir));
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_FALSE(outcome.out.empty());
        ++run;
    }
    EXPECT_GE(run, 30);
    // No line of the help is wider than a terminal.
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
