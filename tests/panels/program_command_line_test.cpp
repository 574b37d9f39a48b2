// The pinwork executable as a user starts it: its options, Qt's options, what stops it before
// a panel is shown, and the exit status when a panel file is missing or bad.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QLibraryInfo>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/start/engine_options.h"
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
        // The reason, then where to read more: two lines.
        EXPECT_EQ(r.err.rfind("pinwork: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_NE(r.err.find("\nTry 'pinwork --help'.\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const ProcessResult r = RunProcess({PINWORK_EXE, "--bogus"}, kOffscreen);
    EXPECT_NE(r.err.find("pinwork: unknown option '--bogus'"), std::string::npos) << r.err;
}

// The help opens with a command line that works with no hardware and gives each option of
// the program an example; each example on the bench starts the program and ends well.
TEST(ProgramCommandLine, TheHelpsExamplesWork) {
    const ProcessResult help = RunProcess({PINWORK_EXE, "--help"}, kNoDisplay);
    ASSERT_EQ(help.exitStatus, 0) << help.err;
    const QStringList lines = QString::fromStdString(help.out).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Usage: pinwork ")) << help.out;
    EXPECT_EQ(lines[2].trimmed(), QStringLiteral("pinwork --bench")) << help.out;
    // The window option's heading reads as windows of the program, not the operating system.
    EXPECT_FALSE(lines.contains(QStringLiteral("Windows:"))) << help.out;
    EXPECT_TRUE(lines.contains(QStringLiteral("Extra windows:"))) << help.out;

    QStringList examples;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("  ")) &&
            (line.trimmed().startsWith(QLatin1String("pinwork ")) ||
             line.trimmed().startsWith(QLatin1String("sudo pinwork ")))) {
            examples << line.trimmed();
        }
    }
    for (const OptionDef* def : EngineOptionTable()) {
        if ((def->programs & kPanelProgram) == 0) continue;
        SCOPED_TRACE(def->name);
        EXPECT_TRUE(examples.contains(QString::fromStdString(def->panelExample))) << help.out;
        EXPECT_TRUE(QString::fromStdString(def->panelExample)
                        .contains(QString::fromStdString(def->name)) ||
                    (def->shortName != 0 &&
                     QString::fromStdString(def->panelExample)
                         .contains(QStringLiteral("-") + QLatin1Char(def->shortName))))
            << def->panelExample;
        EXPECT_EQ(def->example.find("pinwork "), std::string::npos) << "a pinwork-cli example";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int run = 0;
    for (const QString& example : examples) {
        if (!example.contains(QLatin1String("--bench"))) continue;  // a real port
        SCOPED_TRACE(example.toStdString());
        std::vector<std::string> argv = {PINWORK_EXE};
        const QStringList words = example.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < words.size(); ++i) {
            argv.push_back(words[i].endsWith(QLatin1String(".vcd"))
                               ? dir.filePath(words[i]).toStdString()
                               : words[i].toStdString());
        }
        if (example.contains(QLatin1String("--serve"))) {
            // A server takes its TCP port from whatever runs beside it (the SCPI tests run
            // it on a free one): here its line must only parse.
            const std::vector<std::string> args(argv.begin() + 1, argv.end());
            EXPECT_EQ(ParseEngineOptions(args, false).error, "");
            ++run;
            continue;
        }
        if (!example.contains(QLatin1String("--quit-after"))) {
            argv.insert(argv.end(), {"--quit-after", "0"});
        }
        const ProcessResult r = RunProcess(argv, kOffscreen);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        ++run;
    }
    EXPECT_GE(run, 10);
}

// Short forms, clusters and "--" as in pinwork-cli.
TEST(ProgramCommandLine, ShortFormsAndTheEndOfOptions) {
    EXPECT_EQ(RunProcess({PINWORK_EXE, "-h"}, kNoDisplay).out,
              RunProcess({PINWORK_EXE, "--help"}, kNoDisplay).out);
    const ProcessResult verbose =
        RunProcess({PINWORK_EXE, "-vt", "/dev/null", "--bench", "--quit-after", "0"}, kOffscreen);
    EXPECT_EQ(verbose.exitStatus, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("pinwork: port backend: the simulated bench"), std::string::npos)
        << verbose.err;
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } kRefused[] = {
        {{"--bench", "--", "--bus-view"}, "pinwork: unexpected argument '--bus-view'"},
        {{"--bench", "-x"}, "pinwork: unknown option '-x'"},
        {{"--bench", "-t"}, "pinwork: option -t needs a value"},
        {{"--bench", "-p", "LPT1"}, "pinwork: unknown option '-p'"},
        {{"--bench", "--bus-view=yes"}, "pinwork: option --bus-view takes no value"},
        {{"--bench", "--quit-after", "0x10"},
         "pinwork: --quit-after: '0x10' is not a number of milliseconds from 0 to 3600000"},
        {{"--bench", "--", "--help"}, "pinwork: unexpected argument '--help'"},
    };
    for (const auto& c : kRefused) {
        std::vector<std::string> argv = {PINWORK_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.reason);
        const ProcessResult r = RunProcess(argv, kNoDisplay);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, std::string(c.reason) + "\nTry 'pinwork --help'.\n");
    }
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

// The first panel is painted without an image-format plug-in: the style's own group-box picture
// is read by Qt's PNG reader, not by one that had every plug-in (and Qt SVG) loaded first.
TEST(ProgramCommandLine, TheFirstPanelIsShownWithoutLoadingAnImagePlugin) {
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/imageformats");
    if (plugins.entryList({"*.so"}, QDir::Files).isEmpty()) {
        GTEST_SKIP() << "no image-format plug-ins installed: nothing that could be loaded";
    }
    // The dynamic linker names every library it loads.
    const ProcessResult r = RunProcess({PINWORK_EXE, "--bench", "--quit-after", "0"},
                                       {"QT_QPA_PLATFORM=offscreen", "LD_DEBUG=files"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.err.find("libQt6Widgets"), std::string::npos) << "the linker said nothing";
    const std::size_t loaded = r.err.find("/imageformats/");
    EXPECT_EQ(loaded, std::string::npos)
        << r.err.substr(loaded - std::min<std::size_t>(loaded, 200), 400);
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
    // Measured when shown: the selection panel is shown at start.
    {"SelectionPanelTallerThanAnyScreen", "RavididedAzoz.uir",
     Edited("RavididedAzoz.uir", "<layout class=\"QFormLayout\" name=\"",
            "<property name=\"minimumSize\"><size><width>0</width><height>4096</height></size>"
            "</property><layout class=\"QFormLayout\" name=\""),
     "the panel needs at least"},
    {"OperatorPanelHugeWidth", "Pinwork.uir",
     Edited("Pinwork.uir", "<width>640</width>", "<width>2147483647</width>"),
     "<width> \"2147483647\""},
};

class ProgramBadPanelFile : public ::testing::TestWithParam<BadPanelFile> {};

TEST_P(ProgramBadPanelFile, ExitsWith255AndOneLineNamingFileAndFault) {
    const BadPanelFile& c = GetParam();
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
