// The options pinwork leaves to Qt: the list pinned here name by name, so that a change to it
// fails with the difference; each one taken by QApplication itself (checked offscreen) or by
// the X11 platform plug-in; and what is not Qt's nor the engine's still refused.
//
// No application object is made in this process: each check makes its own in a child.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QtGlobal>

#include "platform/start/engine_options.h"
#include "platform/ui/qt_options.h"

namespace {

using Names = std::set<std::string>;

Names AsSet(std::span<const char* const> names) {
    return Names(names.begin(), names.end());
}

// What one set has that the other has not, for the failure message.
std::string Difference(const Names& got, const Names& pinned) {
    std::string text;
    for (const std::string& n : got) {
        if (!pinned.count(n)) text += " +" + n;
    }
    for (const std::string& n : pinned) {
        if (!got.count(n)) text += " -" + n;
    }
    return text.empty() ? "(none)" : text;
}

// Followed by a value (`-style fusion`, `-style=fusion`).
const Names kPinnedWithValue = {
    "display",  "geometry",    "name",          "platform",      "platformpluginpath",
    "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style",         "stylesheet",    "title",
    "visual"};
// Standing alone.
const Names kPinnedFlags = {"dograb", "nograb", "reverse", "sync", "testability", "widgetcount"};

TEST(QtOwnOptions, AreThePinnedList) {
    const ui::QtOptionNames names = ui::QtOwnOptions();
    EXPECT_EQ(AsSet(names.withValue), kPinnedWithValue)
        << "with a value:" << Difference(AsSet(names.withValue), kPinnedWithValue);
    EXPECT_EQ(AsSet(names.flags), kPinnedFlags)
        << "flags:" << Difference(AsSet(names.flags), kPinnedFlags);
    EXPECT_EQ(names.withValue.size(), AsSet(names.withValue).size()) << "a name listed twice";
    EXPECT_EQ(names.flags.size(), AsSet(names.flags).size()) << "a name listed twice";
}

// What the engine is given to parse, and what it says of an option neither Qt's nor its own.
TEST(QtOwnOptions, AreTakenOutBeforeTheEngineParsesAndOthersAreRefused) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> engine;
    } kCases[] = {
        {{"-platform", "offscreen", "--bench"}, {"--bench"}},
        {{"--platform", "offscreen", "--bench"}, {"--bench"}},
        {{"-platform=offscreen", "--bench"}, {"--bench"}},
        {{"--bench", "-platform"}, {"--bench"}},  // a value at the end of the line takes nothing
        {{"-style", "--bench"}, {}},              // a value is the next word, whatever it is
        {{"-reverse", "x"}, {"x"}},               // a flag takes none
        {{"-nograb=1", "--bench"}, {"--bench"}},
        {{"-platformx", "offscreen"}, {"-platformx", "offscreen"}},
        {{"-bogus", "--bench"}, {"-bogus", "--bench"}},
        {{"-", "--", "-style"}, {"-", "--"}},  // "-" is an operand; "--" ends nothing for Qt
    };
    for (const auto& c : kCases) {
        std::vector<std::string> owned = {"pinwork"};
        owned.insert(owned.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : owned) argv.push_back(a.data());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(ui::WithoutQtOptions(static_cast<int>(argv.size()), argv.data()), c.engine);
    }
    const struct {
        std::vector<std::string> args;
        const char* error;
    } kRefused[] = {
        {{"-bogus"}, "unknown option '-b'"},
        {{"-platformx", "offscreen"}, "unknown option '-p'"},
        {{"--stylex=fusion"}, "unknown option '--stylex=fusion'"},
    };
    for (const auto& c : kRefused) {
        std::vector<std::string> owned = {"pinwork"};
        owned.insert(owned.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : owned) argv.push_back(a.data());
        const std::vector<std::string> engine =
            ui::WithoutQtOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(ParseEngineOptions(engine, false).error, c.error) << owned[1];
    }
}

void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

// The arguments QApplication leaves of `args` (after the program's name) on `platform`, made
// in a child so that each starts from nothing; "(failed)" if the child did not end well.
std::vector<std::string> LeftByQApplication(const std::vector<std::string>& args,
                                            const char* platform = "offscreen") {
    int out[2];
    if (pipe(out) != 0) return {"(failed)"};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        qInstallMessageHandler(QuietQt);
        std::vector<std::string> owned = {"qt_options_tests", "-platform", platform};
        owned.insert(owned.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : owned) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(owned.size());
        {
            QApplication app(argc, argv.data());
            std::string left;
            for (int i = 1; i < argc; ++i) left += std::string(argv[i]) + '\n';
            if (write(out[1], left.data(), left.size()) != static_cast<ssize_t>(left.size())) {
                _exit(1);
            }
        }
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return {"(failed)"};
    }
    std::vector<std::string> left;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        left.push_back(text.substr(at, end - at));
    }
    return left;
}

// A value each option can be given offscreen without effect beyond a warning.
std::string ValueFor(const std::string& option) {
    if (option == "platform") return "offscreen";
    if (option == "style") return "fusion";
    if (option == "qwindowgeometry" || option == "geometry") return "100x100+0+0";
    if (option == "qmljsdebugger") return "port:1,block";
    if (option == "display") return std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    if (option == "visual") return "0";
    return "/nonexistent/pinwork-" + option;
}

// Those that only the X11 platform plug-in takes (or QGuiApplication only when that plug-in
// is the platform): offscreen, QApplication leaves them for the program.
const Names kTakenOnlyOnX11 = {"display", "geometry", "name", "title", "visual", "dograb",
                               "nograb"};
// Listed for the X11 plug-in of an earlier Qt, taken by none on this one (Debian 12's Qt 6.4):
// Qt leaves it in its argv and does nothing with it, as pinwork does.
const Names kTakenByNone = {"sync"};

TEST(QtOwnOptions, EachIsTakenByQApplicationOrIsTheX11PlugInsOwn) {
    const ui::QtOptionNames names = ui::QtOwnOptions();
    Names takenOffscreen, left;
    for (const bool withValue : {true, false}) {
        for (const char* option : withValue ? names.withValue : names.flags) {
            for (const char* dashes : {"-", "--"}) {
                std::vector<std::string> args = {dashes + std::string(option)};
                if (withValue) args.push_back(ValueFor(option));
                args.push_back("--bench");
                const std::vector<std::string> got = LeftByQApplication(args);
                SCOPED_TRACE(args.front());
                if (got == std::vector<std::string>{"--bench"}) {
                    takenOffscreen.insert(option);
                } else if (got == args) {
                    left.insert(option);  // whole, with its value
                } else {
                    ADD_FAILURE() << "taken in part: " << ::testing::PrintToString(got);
                }
            }
        }
    }
    Names leftPinned = kTakenOnlyOnX11;
    leftPinned.insert(kTakenByNone.begin(), kTakenByNone.end());
    EXPECT_EQ(left, leftPinned) << "left offscreen:" << Difference(left, leftPinned);
    Names all = AsSet(names.withValue);
    all.merge(AsSet(names.flags));
    for (const std::string& n : leftPinned) all.erase(n);
    EXPECT_EQ(takenOffscreen, all) << "taken offscreen:" << Difference(takenOffscreen, all);
}

// On an X display (run by the ctest qt_options_x11, under Xvfb), the X11 platform plug-in
// takes the rest, but for the one no platform takes.
TEST(QtOwnOptions, TheX11OnesAreTakenOnAnX11Display) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display (DISPLAY unset)";
    const ui::QtOptionNames names = ui::QtOwnOptions();
    const Names withValue = AsSet(names.withValue);
    Names options = kTakenOnlyOnX11;
    options.insert(kTakenByNone.begin(), kTakenByNone.end());
    for (const std::string& option : options) {
        for (const char* dashes : {"-", "--"}) {
            std::vector<std::string> args = {dashes + option};
            if (withValue.count(option)) args.push_back(ValueFor(option));
            args.push_back("--bench");
            SCOPED_TRACE(args.front());
            EXPECT_EQ(LeftByQApplication(args, "xcb"),
                      kTakenByNone.count(option) ? args : std::vector<std::string>{"--bench"});
        }
    }
}

}  // namespace
