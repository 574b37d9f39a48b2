// The pinwork executable as a user starts it: its options, Qt's options, what stops it before
// a panel is shown, and the exit status when a panel file is missing or bad.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "subprocess.h"

namespace {

// No display at all: what needs none must still work.
const std::vector<std::string> kNoDisplay = {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="};
const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

TEST(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
    const ProcessResult help = RunProcess({PINWORK_EXE, "--help"}, kNoDisplay);
    EXPECT_EQ(help.exitStatus, 0) << help.err;
    EXPECT_NE(help.out.find("Usage: pinwork"), std::string::npos);
    EXPECT_NE(help.out.find("--bench"), std::string::npos);
    EXPECT_NE(help.out.find("--quit-after MS"), std::string::npos);

    const ProcessResult version = RunProcess({PINWORK_EXE, "--version"}, kNoDisplay);
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    EXPECT_EQ(version.out.rfind("pinwork ", 0), 0u) << version.out;
}

TEST(ProgramCommandLine, BadOptionsGiveUsageAndStatusTwo) {
    for (const char* bad : {"--bogus", "--quit-after=x", "stray"}) {
        SCOPED_TRACE(bad);
        std::vector<std::string> argv = {PINWORK_EXE, "--bench"};
        if (std::string(bad) == "--quit-after=x") {
            argv.insert(argv.end(), {"--quit-after", "x"});
        } else {
            argv.push_back(bad);
        }
        const ProcessResult r = RunProcess(argv, kOffscreen);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.err.find("Usage: pinwork"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const ProcessResult r = RunProcess({PINWORK_EXE, "--bogus"}, kOffscreen);
    EXPECT_NE(r.err.find("pinwork: unknown option '--bogus'"), std::string::npos) << r.err;
}

TEST(ProgramCommandLine, QtTakesItsOwnOptions) {
    // xcb with no display would abort: the run ends well only if Qt took -platform itself and
    // the engine did not see it as an unknown option.
    const ProcessResult r = RunProcess(
        {PINWORK_EXE, "-platform", "offscreen", "--bench", "--quit-after", "0"}, kNoDisplay);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(ProgramCommandLine, TheBusViewIsListedAndOpensAtStart) {
    const ProcessResult help = RunProcess({PINWORK_EXE, "--help"}, kNoDisplay);
    EXPECT_NE(help.out.find("--bus-view"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Ctrl+L"), std::string::npos) << help.out;
    const ProcessResult r =
        RunProcess({PINWORK_EXE, "--bench", "--bus-view", "--quit-after", "300"}, kOffscreen);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(ProgramCommandLine, MissingOperatorPanelFileExitsWith255) {
    const QString installed = QStringLiteral(PINWORK_DATA_DIR "/Pinwork.uir");
    if (QFileInfo::exists(installed)) {
        GTEST_SKIP() << "an installed " << installed.toStdString()
                     << " would be found instead of the missing one";
    }
    // The program looks beside itself first: a copy in a directory of the test's own, with
    // only the selection panel's file beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = QDir(dir.path()).filePath("pinwork");
    ASSERT_TRUE(QFile::copy(PINWORK_EXE, exe));
    ASSERT_TRUE(QFile::copy(PINWORK_RESOURCE_DIR "/RavididedAzoz.uir",
                            QDir(dir.path()).filePath("RavididedAzoz.uir")));

    const ProcessResult r = RunProcess({exe.toStdString(), "--bench"}, kOffscreen);
    EXPECT_EQ(r.exitStatus, 255) << r.err;
    const QStringList naming = QString::fromStdString(r.err)
                                   .split(QLatin1Char('\n'))
                                   .filter(QStringLiteral("Pinwork.uir"));
    ASSERT_EQ(naming.size(), 1) << r.err;
    EXPECT_TRUE(naming[0].contains(QStringLiteral("file not found"))) << r.err;
    EXPECT_FALSE(QString::fromStdString(r.err).contains(QStringLiteral("RavididedAzoz.uir")));
}

// A bad panel file beside a copy of the program ends it with 255 and one line naming the file
// and the fault; the other file stays unread or unmentioned.
struct BadPanelFile {
    const char* label;
    const char* file;         // which of the two is bad
    std::function<void(const QString& path)> make;
    const char* fault;
};

void PrintTo(const BadPanelFile& c, std::ostream* os) { *os << c.label; }

void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
}

// The real file with `from` replaced by `to`.
std::function<void(const QString&)> Edited(const char* name, const char* from, const char* to) {
    return [=](const QString& path) {
        QFile real(QStringLiteral(PINWORK_RESOURCE_DIR "/") + QLatin1String(name));
        if (!real.open(QIODevice::ReadOnly)) return;
        QByteArray text = real.readAll();
        text.replace(from, to);
        WriteText(path, text);
    };
}

const BadPanelFile kBadPanelFiles[] = {
    {"SelectionPanelIsAFifo", "RavididedAzoz.uir",
     [](const QString& path) { mkfifo(qPrintable(path), 0600); }, "a FIFO, not a regular file"},
    {"SelectionPanelBrushWithoutColor", "RavididedAzoz.uir",
     Edited("RavididedAzoz.uir", "<layout ",
            "<property name=\"palette\"><palette><active><colorrole role=\"Window\">"
            "<brush brushstyle=\"SolidPattern\"/></colorrole></active></palette></property><layout "),
     "<brush> of style SolidPattern without <color>"},
    {"OperatorPanelHugeWidth", "Pinwork.uir",
     Edited("Pinwork.uir", "<width>640</width>", "<width>2147483647</width>"),
     "<width> \"2147483647\""},
};

class ProgramBadPanelFile : public ::testing::TestWithParam<BadPanelFile> {};

TEST_P(ProgramBadPanelFile, ExitsWith255AndOneLineNamingFileAndFault) {
    const BadPanelFile& c = GetParam();
    if (QFileInfo::exists(QStringLiteral(PINWORK_DATA_DIR "/") + QLatin1String(c.file))) {
        GTEST_SKIP() << "an installed panel file would be found instead";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = QDir(dir.path()).filePath("pinwork");
    ASSERT_TRUE(QFile::copy(PINWORK_EXE, exe));
    for (const char* name : {"RavididedAzoz.uir", "Pinwork.uir"}) {
        const QString path = QDir(dir.path()).filePath(QLatin1String(name));
        if (QLatin1String(name) == QLatin1String(c.file)) {
            c.make(path);
        } else {
            ASSERT_TRUE(QFile::copy(QStringLiteral(PINWORK_RESOURCE_DIR "/") + QLatin1String(name),
                                    path));
        }
    }
    const ProcessResult r = RunProcess({exe.toStdString(), "--bench"}, kOffscreen, 20);
    EXPECT_EQ(r.exitStatus, 255) << r.err;
    const QStringList naming =
        QString::fromStdString(r.err).split(QLatin1Char('\n')).filter(QLatin1String(".uir"));
    ASSERT_EQ(naming.size(), 1) << r.err;
    EXPECT_TRUE(naming[0].contains(QLatin1String(c.file))) << r.err;
    EXPECT_TRUE(naming[0].contains(QLatin1String(c.fault))) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramBadPanelFile, ::testing::ValuesIn(kBadPanelFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// What keeps the panels from being shown is said in one line with what to do, exit status 1.
struct StartFault {
    const char* label;
    std::vector<std::string> argv;   // after the executable
    std::vector<std::string> env;
    const char* says;
};

void PrintTo(const StartFault& c, std::ostream* os) { *os << c.label; }

const StartFault kStartFaults[] = {
    {"NoDisplay", {"--bench"}, {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="},
     "no display to show the panels on"},
    {"NoXDisplay", {"-platform", "xcb", "--bench"}, {"DISPLAY=", "WAYLAND_DISPLAY="},
     "DISPLAY is not set"},
    {"UnreachableDisplay", {"--bench"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:97"},
     "the panels cannot be shown"},
    {"NoSuchPlatform", {"-platform", "nosuch", "--bench"}, {}, "\"nosuch\""},
};

class ProgramStartFault : public ::testing::TestWithParam<StartFault> {};

TEST_P(ProgramStartFault, OneLineWithWhatToDoAndStatusOne) {
    const StartFault& c = GetParam();
    std::vector<std::string> argv = {PINWORK_EXE};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    const ProcessResult r = RunProcess(argv, c.env);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const QStringList lines =
        QString::fromStdString(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << r.err;
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("pinwork: "))) << r.err;
    EXPECT_TRUE(lines[0].contains(QLatin1String(c.says))) << r.err;
    for (const char* hint : {"desktop session", "pinwork-cli", "-platform offscreen"}) {
        EXPECT_TRUE(lines[0].contains(QLatin1String(hint))) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Display, ProgramStartFault, ::testing::ValuesIn(kStartFaults),
                         [](const auto& info) { return std::string(info.param.label); });

// Six descriptors: the program's three and room for Qt to fail half-way through its start.
TEST(ProgramCommandLine, TooFewFileDescriptorsAreToldBeforeQtStarts) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtime holds descriptors of its own and needs a pipe to check memory,
    // so at this limit the program it watches is not the one users run.
    GTEST_SKIP() << "not under the address sanitizer: its runtime needs file descriptors too";
#endif
    const ProcessResult r = RunProcess(
        {"/bin/sh", "-c", std::string("ulimit -n 6 && exec ") + PINWORK_EXE + " --bench"},
        kOffscreen);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.err.rfind("pinwork: only 6 file descriptors may be open (ulimit -n)", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("raise the limit"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
