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
    EXPECT_EQ(RunProcess({PINWORK_EXE, "-V"}, kNoDisplay).out, version.out);
    EXPECT_NE(help.out.find("Ctrl+B"), std::string::npos) << "the key that shows the bench";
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

// A copy of the executable in `prefix`/bin, with the panel files named in `panels` in
// `prefix`/`panelDir`.
QString InstallCopy(const QString& prefix, const QString& panelDir, const QStringList& panels) {
    QDir root(prefix);
    EXPECT_TRUE(root.mkpath("bin"));
    EXPECT_TRUE(root.mkpath(panelDir));
    const QString exe = root.filePath("bin/pinwork");
    EXPECT_TRUE(QFile::copy(PINWORK_EXE, exe));
    for (const QString& panel : panels) {
        EXPECT_TRUE(QFile::copy(PINWORK_RESOURCE_DIR "/" + panel,
                                root.filePath(panelDir + "/" + panel)));
    }
    return exe;
}

const QStringList kBothPanels = {"RavididedAzoz.uir", "Pinwork.uir"};

TEST(ProgramCommandLine, FindsItsPanelsInTheDataDirectoryBesideItsPrefix) {
    // Installed under a prefix of no configure run's choosing, then moved elsewhere.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("opt/first");
    InstallCopy(first, "share/pinwork", kBothPanels);
    const ProcessResult r = RunProcess(
        {(first + "/bin/pinwork").toStdString(), "--bench", "--quit-after", "0"}, kOffscreen);
    EXPECT_EQ(r.exitStatus, 0) << r.err;

    const QString moved = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().rename(first, moved));
    const ProcessResult m = RunProcess(
        {(moved + "/bin/pinwork").toStdString(), "--bench", "--quit-after", "0"}, kOffscreen);
    EXPECT_EQ(m.exitStatus, 0) << m.err;
}

TEST(ProgramCommandLine, MissingOperatorPanelFileExitsWith255) {
    // Only the selection panel's file, in the data directory beside the copy.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = InstallCopy(dir.path(), "share/pinwork", {"RavididedAzoz.uir"});

    const ProcessResult r = RunProcess({exe.toStdString(), "--bench"}, kOffscreen);
    EXPECT_EQ(r.exitStatus, 255) << r.err;
    const QStringList naming = QString::fromStdString(r.err)
                                   .split(QLatin1Char('\n'))
                                   .filter(QStringLiteral("Pinwork.uir"));
    ASSERT_EQ(naming.size(), 1) << r.err;
    EXPECT_TRUE(naming[0].contains(QStringLiteral("file not found"))) << r.err;
    EXPECT_FALSE(QString::fromStdString(r.err).contains(QStringLiteral("RavididedAzoz.uir")));
}

TEST(ProgramCommandLine, VerboseSaysTheBackendAndWhereEachPanelFileWasFound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = InstallCopy(dir.path(), "share/pinwork", kBothPanels);
    const QString data = QDir::cleanPath(dir.path() + "/share/pinwork");
    const ProcessResult r =
        RunProcess({exe.toStdString(), "--bench", "--verbose", "--quit-after", "0"}, kOffscreen);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    for (const QString& line :
         {QStringLiteral("pinwork: port backend: the simulated bench (no hardware is reached)"),
          "pinwork: panel \"RavididedAzoz.uir\" loaded from " + data + "/RavididedAzoz.uir",
          "pinwork: panel \"Pinwork.uir\" loaded from " + data + "/Pinwork.uir"}) {
        EXPECT_TRUE(QString::fromStdString(r.err).split('\n').contains(line))
            << line.toStdString() << "\n" << r.err;
    }
    const ProcessResult quiet =
        RunProcess({exe.toStdString(), "--bench", "--quit-after", "0"}, kOffscreen);
    EXPECT_EQ(QString::fromStdString(quiet.err).indexOf("loaded from"), -1) << quiet.err;
}

}  // namespace
