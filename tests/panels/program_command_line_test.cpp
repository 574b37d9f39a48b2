// The pinwork executable as a user starts it: its options, Qt's options, and the exit status
// when a panel file is missing.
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

}  // namespace
