/*
 * Checks how start options are read and put into force. ParseEngineOptions turns arguments into
 * options, leftover arguments and an error text that is empty on success; ApplyEngineOptions then
 * installs the chosen backend, and EngineOptionsHelp describes the choices. A --fake plug-in,
 * registered by static objects before main runs, exercises the plug-in path. Its Install and its
 * window opener leave their marks in two globals, which the tests reset before they look at them.
 */
#include "platform/start/engine_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Args = std::vector<std::string>;

namespace {

// A plug-in backend of the test's own, registered as a program registers the bench: --fake,
// with one setting, --fake-level 0..9. Level 9 cannot be set up.
int installedLevel = -1;
// Raised by the window opener registered below.
int windowsOpened = 0;

// Set collects the values during parsing and Install acts on them later, so parsing alone changes
// nothing outside this object.
class FakeSettings final : public BackendSettings {
public:
    void Set(const std::string& option, const std::string& value, std::string* error) override {
        unsigned long n = 0;
        // Success leaves `error` untouched, and a refused option or value leaves `level` as it
        // was. ParseNumber's maximum of 9 lets 9 through here; it is Install that turns it down.
        if (option != "--fake-level") *error = "not a setting of --fake: " + option;
        else if (!ParseNumber(value, false, 9, &n)) *error = "--fake-level: '" + value + "'";
        else level = static_cast<int>(n);
    }
    bool Install(std::string* error) const override {
        // Fails before installedLevel is written, so a test can tell that nothing was installed.
        if (level == 9) {
            *error = "level 9 cannot be set up";
            return false;
        }
        installedLevel = level;
        return true;
    }
    int level = 0;
};

// --fake takes no value, while --fake-level takes any text and leaves the check to
// FakeSettings::Set. The last two strings of each entry are its examples, one for the command-line
// tool and one for the panel program.
BackendPlugin FakePlugin() {
    BackendPlugin plugin;
    plugin.option = {"--fake", 0, ValueKind::kNone, "", "", "Port and engine options:",
                     "the fake backend", "pinwork-cli --fake ports", "pinwork --fake"};
    plugin.settings = {{"--fake-level", 0, ValueKind::kText, "N", "", "Fake settings:",
                        "the fake level", "pinwork-cli --fake --fake-level 3 ports",
                        "pinwork --fake --fake-level 3"}};
    // A new object on each call, so a level from one parse does not carry over to the next.
    plugin.newSettings = [] { return std::make_unique<FakeSettings>(); };
    return plugin;
}

// Two registrations under the same option name: this one supplies the backend, the next one the
// action that opens its window.
const BackendRegistration kFake(FakePlugin());
const BackendRegistration kFakeWindow("--fake", [] { ++windowsOpened; });

// Gives -1 when there are no settings or they are of another type, which keeps that apart from the
// default level 0.
int LevelOf(const EngineOptions& o) {
    const auto* settings = dynamic_cast<const FakeSettings*>(o.pluginSettings.get());
    return settings != nullptr ? settings->level : -1;
}

}  // namespace

TEST(EngineOptions, APluginIsChosenByItsOptionWithItsSettingsInAnyOrder) {
    // The setting comes before the --fake it belongs to, so the parser cannot refuse it on sight.
    // The calls below cover the form with a separate value and the default.
    ParsedOptions p = ParseEngineOptions({"--fake-level=3", "--trace", "run.vcd", "--fake"}, false);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.backend, PortBackendKind::kPlugin);
    EXPECT_EQ(p.options.plugin, "--fake");
    EXPECT_EQ(LevelOf(p.options), 3);
    EXPECT_EQ(p.options.traceFile, "run.vcd");
    EXPECT_TRUE(p.rest.empty());

    EXPECT_EQ(LevelOf(ParseEngineOptions({"--fake", "--fake-level", "4"}, false).options), 4);
    EXPECT_EQ(LevelOf(ParseEngineOptions({"--fake"}, false).options), 0) << "fresh settings";
}

TEST(EngineOptions, BuiltInBackends) {
    EXPECT_EQ(ParseEngineOptions({}, false).options.backend, PortBackendKind::kPpdev);
    EXPECT_EQ(ParseEngineOptions({"--direct-io"}, false).options.backend, PortBackendKind::kDirect);
    // A built-in backend carries no plug-in settings.
    EXPECT_EQ(ParseEngineOptions({"--direct-io"}, false).options.pluginSettings, nullptr);
}

TEST(EngineOptions, BadOptionsAreUsageErrors) {
    struct Case {
        Args args;
        const char* error;
    };
    // Besides single mistakes, the table fixes which error wins: with a setting that lacks its
    // backend and an unknown option together, the unknown option is reported. Choosing --direct-io
    // does not satisfy a setting of --fake.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--trace"}, "option --trace needs a value"},
        {{"--fake", "--fake-level"}, "option --fake-level needs a value"},
        {{"--fake", "--fake-level=x"}, "--fake-level: 'x'"},
        {{"--fake-level=1"}, "--fake-level is a setting of --fake: it needs --fake"},
        {{"--direct-io", "--fake-level", "1"},
         "--fake-level is a setting of --fake: it needs --fake"},
        {{"--fake-level=1", "--bogus"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseEngineOptions(c.args, false).error, c.error) << c.args[0];
    }
    // --help and --version are answered whatever else is wrong.
    EXPECT_EQ(ParseEngineOptions({"--fake-level=1", "--help"}, false).error, "");
    // Tried with the flag last above and first here, so its position does not matter.
    EXPECT_EQ(ParseEngineOptions({"--version", "--fake-level=1"}, false).error, "");
}

TEST(EngineOptions, ACommandLineToolKeepsEverythingFromItsCommandOn) {
    // The true asks for the tool's reading: --fake is taken, and everything from --port on stays
    // in `rest` in its order, including the --pins after the command.
    ParsedOptions p = ParseEngineOptions({"--fake", "--port", "LPT2", "status", "--pins"}, true);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.rest, (Args{"--port", "LPT2", "status", "--pins"}));
    EXPECT_TRUE(ParseEngineOptions({"--help"}, false).options.help);
    EXPECT_TRUE(ParseEngineOptions({"--version"}, false).options.version);
    EXPECT_EQ(ParseEngineOptions({"file.txt"}, false).rest, Args{"file.txt"});
}

// A command line with two backends is refused whatever their order, naming both: taking the
// last one would let a run meant for a simulated port reach the machine's ports.
TEST(EngineOptions, TwoBackendsAreAUsageErrorNamingBoth) {
    // In each row the first and last arguments are the two backends, so the expected message can
    // be built from args[0] and args.back(). The third row has another option between them.
    for (const Args& args : {Args{"--fake", "--direct-io"}, Args{"--direct-io", "--fake"},
                             Args{"--direct-io", "--trace", "t.vcd", "--fake"}}) {
        for (bool tool : {false, true}) {
            const ParsedOptions p = ParseEngineOptions(args, tool);
            EXPECT_EQ(p.error, args[0] + " and " + args.back() +
                                   " both choose the port backend: give only one");
        }
    }
    // The same option twice chooses one backend.
    EXPECT_EQ(ParseEngineOptions({"--fake", "--fake"}, false).error, "");
    // Repeating a built-in backend is accepted just like repeating a plug-in.
    EXPECT_EQ(ParseEngineOptions({"--direct-io", "--direct-io"}, false).error, "");
}

TEST(EngineOptions, AnEmptyTraceFileNameIsAUsageError) {
    // Both spellings do supply a value, an empty one, so the message differs from the "needs a
    // value" of a bare --trace.
    for (const Args& args : {Args{"--trace", ""}, Args{"--trace="}}) {
        EXPECT_EQ(ParseEngineOptions(args, false).error, "--trace needs a file name");
    }
}

TEST(EngineOptions, TheTraceClockIsASettingOfTheTrace) {
    EXPECT_FALSE(ParseEngineOptions({"--trace", "t.vcd"}, false).options.traceWallClock);
    // The clock may come before the --trace it depends on; without it, or with "access", the wall
    // clock stays off.
    EXPECT_TRUE(ParseEngineOptions({"--trace-clock=wall", "--trace", "t.vcd"}, false)
                    .options.traceWallClock);
    EXPECT_FALSE(ParseEngineOptions({"--trace", "t.vcd", "--trace-clock", "access"}, false)
                     .options.traceWallClock);
    EXPECT_EQ(ParseEngineOptions({"--trace-clock", "wall"}, false).error,
              "--trace-clock is a setting of the line trace: it needs --trace FILE");
    EXPECT_EQ(ParseEngineOptions({"--trace=t", "--trace-clock", "cpu"}, false).error,
              "--trace-clock: 'cpu' is none of access, wall");
}

TEST(EngineOptions, AHugeArgumentIsCutInMessages) {
    const std::string huge(100000, 'x');
    const std::string error = ParseEngineOptions({"--" + huge}, false).error;
    // Sixty bytes are shown, the two dashes and 58 x's, and the count is of the whole argument: 2
    // + 100000.
    EXPECT_EQ(error, "unknown option '--" + std::string(58, 'x') + "... (100002 bytes)'");
    EXPECT_EQ(Shown(std::string(60, 'y')), std::string(60, 'y'));  // short text stays whole
    // A cut never splits a UTF-8 sequence: 59 ASCII bytes, then a two-byte character.
    const std::string utf8 = std::string(59, 'a') + "\xC3\xA9" + std::string(10, 'b');
    // A cut at 60 bytes would fall between the two bytes of the character, so it moves back to 59.
    // The total is 59 + 2 + 10 = 71.
    EXPECT_EQ(Shown(utf8), std::string(59, 'a') + "... (71 bytes)");
}

TEST(EngineOptions, HelpListsAPluginsOptionWithTheBackendsAndItsSettingsAfter) {
    // The order is checked by comparing positions in the text: --fake before --direct-io, and the
    // plug-in's settings after --version.
    const std::string help = EngineOptionsHelp(kCommandLineTool);
    const std::size_t heading = help.find("Port and engine options:\n");
    const std::size_t option = help.find("\n      --fake               the fake backend\n");
    const std::size_t direct = help.find("  --direct-io ");
    const std::size_t last = help.find("  -V, --version ");
    const std::size_t settings = help.find("Fake settings:\n      --fake-level N ");
    ASSERT_EQ(heading, 0u) << help;
    ASSERT_NE(option, std::string::npos) << help;
    // Needed before the comparisons: npos is the largest value, so missing settings would pass as
    // coming last.
    ASSERT_NE(settings, std::string::npos) << help;
    EXPECT_LT(option, direct);
    EXPECT_LT(last, settings);
    // Each option with its example below it, for the program the help is of.
    EXPECT_NE(help.find("--fake-level N       the fake level\n"
                        "                             pinwork-cli --fake --fake-level 3 ports\n"),
              std::string::npos)
        << help;
    // The panel program's help shows its own examples and none for the tool.
    EXPECT_EQ(EngineOptionsHelp(kPanelProgram).find("pinwork-cli"), std::string::npos);
}

TEST(EngineOptions, ApplyInstallsTheChosenPluginAndPassesOnItsFailure) {
    std::string error;
    // No level is ever -1, so the value shows whether Install got as far as recording one.
    installedLevel = -1;
    ASSERT_TRUE(ApplyEngineOptions(ParseEngineOptions({"--fake", "--fake-level=5"}, false).options,
                                   &error))
        << error;
    EXPECT_EQ(installedLevel, 5);

    installedLevel = -1;
    EXPECT_FALSE(ApplyEngineOptions(
        ParseEngineOptions({"--fake", "--fake-level=9"}, false).options, &error));
    // The plug-in's own message arrives unchanged.
    EXPECT_EQ(error, "level 9 cannot be set up");
    EXPECT_EQ(installedLevel, -1);

    // Filled in by hand to name a plug-in that is not registered; this is refused with a message
    // of its own.
    EngineOptions unknown;
    unknown.backend = PortBackendKind::kPlugin;
    unknown.plugin = "--gone";
    EXPECT_FALSE(ApplyEngineOptions(unknown, &error));
    EXPECT_EQ(error, "no backend --gone in this program");
}

TEST(EngineOptions, APluginWindowOpensByItsOption) {
    windowsOpened = 0;
    // An option without a registered window is passed over quietly.
    OpenBackendWindow("--other");
    EXPECT_EQ(windowsOpened, 0);
    OpenBackendWindow("--fake");
    EXPECT_EQ(windowsOpened, 1);
}

TEST(EngineOptions, BusViewAtStart) {
    EXPECT_FALSE(ParseEngineOptions({}, false).options.busView);
    const ParsedOptions p = ParseEngineOptions({"--bus-view", "--trace", "run.vcd"}, false);
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.busView);
    // Only the presence of an error is checked, not its wording.
    EXPECT_NE(ParseEngineOptions({"--bus-view=yes"}, false).error, "");  // it takes no value
    // Only the panel program has windows: --bus-view is in its help, under a heading that
    // does not read as the operating system, and not in the tool's.
    const std::string panel = EngineOptionsHelp(kPanelProgram);
    // The heading and the option are searched for as one text, so the option must stand directly
    // under it.
    EXPECT_NE(panel.find("Extra windows:\n      --bus-view "), std::string::npos) << panel;
    EXPECT_NE(panel.find("Ctrl+L"), std::string::npos);
    EXPECT_EQ(panel.find("Windows:"), std::string::npos);
    EXPECT_EQ(EngineOptionsHelp(kCommandLineTool).find("--bus-view"), std::string::npos);
}
