// The loader: where files are found, and every way a panel file can fail to load. Each
// failure gives a negative handle and exactly one stderr line naming the file and the fault.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QWidget>

#include "fixture_panels.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

QStringList Lines(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::string Numeric(int id, const std::string& name = "n") {
    return "<item><widget class=\"PwNumeric\" name=\"" + name +
           "\"><property name=\"controlId\" stdset=\"0\"><number>" + std::to_string(id) +
           "</number></property></widget></item>\n";
}

struct BadFile {
    const char* label;
    const char* fileName;
    std::function<void(const QTemporaryDir&, const QString& name)> make;
    int resource;
    const char* fault;       // a part of the stderr line
    bool needsNonRoot;       // root reads any file whatever its mode
};

void Write(const std::string& text, const QTemporaryDir& dir, const QString& name) {
    WriteFile(dir, name, text);
}

const BadFile kBadFiles[] = {
    {"Missing", "Missing.uir", [](const QTemporaryDir&, const QString&) {}, 1, "not found",
     false},
    {"Directory", "Folder.uir",
     [](const QTemporaryDir& d, const QString& n) { QDir(d.path()).mkdir(n); }, 1,
     "cannot be read: a directory, not a regular file", false},
    // Opening a FIFO for reading waits for a writer: the type is checked first.
    {"Fifo", "Pipe.uir",
     [](const QTemporaryDir& d, const QString& n) {
         mkfifo(qPrintable(QDir(d.path()).filePath(n)), 0600);
     },
     1, "cannot be read: a FIFO, not a regular file", false},
    {"Device", "Device.uir",
     [](const QTemporaryDir& d, const QString& n) {
         symlink("/dev/null", qPrintable(QDir(d.path()).filePath(n)));
     },
     1, "cannot be read: a character device, not a regular file", false},
    {"LinkToAFifo", "Link.uir",
     [](const QTemporaryDir& d, const QString& n) {
         mkfifo(qPrintable(QDir(d.path()).filePath("pipe")), 0600);
         symlink("pipe", qPrintable(QDir(d.path()).filePath(n)));
     },
     1, "a FIFO", false},
    // A valid panel padded past the size cap is refused before it is read.
    {"Oversized", "Large.uir",
     [](const QTemporaryDir& d, const QString& n) {
         std::string xml = FixturePanelXml();
         xml.insert(xml.find("<ui"), "<!--" + std::string(5 << 20, ' ') + "-->");
         Write(xml, d, n);
     },
     1, "more than the 4194304 a panel file may have", false},
    {"NoPermission", "Locked.uir",
     [](const QTemporaryDir& d, const QString& n) {
         chmod(qPrintable(WriteFile(d, n, FixturePanelXml())), 0);
     },
     1, "cannot be read", true},
    {"MalformedXml", "Broken.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write("<ui version=\"4.0\"><widget class=\"QWidget\" name=\"x\">", d, n);
     },
     1, "malformed XML", false},
    {"EmptyFile", "Empty.uir", [](const QTemporaryDir& d, const QString& n) { Write("", d, n); },
     1, "malformed XML", false},
    {"BinaryGarbage", "Garbage.uir",
     [](const QTemporaryDir& d, const QString& n) { Write(std::string("\x7f" "ELF\x02\x01\x00\xff", 8), d, n); },
     1, "malformed XML", false},
    {"NotDesigner", "Page.uir",
     [](const QTemporaryDir& d, const QString& n) { Write("<html><body/></html>", d, n); }, 1,
     "not a Qt Designer file", false},
    {"DeepNesting", "Deep.uir",
     [](const QTemporaryDir& d, const QString& n) {
         std::string xml = "<ui>";
         for (int i = 0; i < 20000; ++i) xml += "<widget class=\"QWidget\">";
         Write(xml, d, n);
     },
     1, "nested deeper", false},
    {"ResourceTwo", "Good.uir",
     [](const QTemporaryDir& d, const QString& n) { Write(FixturePanelXml(), d, n); }, 2,
     "no resource 2", false},
    {"UnknownClassWithBase", "Promoted.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write(PanelXml("<item><widget class=\"PwGauge\" name=\"gauge\"/></item>", "",
                        "<customwidget><class>PwGauge</class><extends>QWidget</extends>"
                        "<header>gauge.h</header></customwidget>"),
               d, n);
     },
     1, "class PwGauge cannot be built", false},
    {"UnknownClassDropped", "Dropped.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write(PanelXml("<item><widget class=\"QFancyDial\" name=\"dial\"/></item>"), d, n);
     },
     1, "class QFancyDial cannot be built", false},
    {"DuplicateControlNumber", "Twice.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write(PanelXml(Numeric(7, "first") + Numeric(7, "second")), d, n);
     },
     1, "control number 7 is given twice", false},
    {"UnknownCallback", "Unbound.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write(PanelXml("<item><widget class=\"PwSwitch\" name=\"s\">"
                        "<property name=\"controlId\" stdset=\"0\"><number>3</number></property>"
                        "<property name=\"callback\" stdset=\"0\"><string>Nonesuch</string>"
                        "</property></widget></item>"),
               d, n);
     },
     1, "callback \"Nonesuch\" of control 3", false},
    {"UnknownPanelCallback", "UnboundPanel.uir",
     [](const QTemporaryDir& d, const QString& n) { Write(PanelXml(Numeric(1), "Nonesuch"), d, n); },
     1, "panel callback \"Nonesuch\"", false},
    {"ControlCallbackAsPanelCallback", "WrongForm.uir",
     [](const QTemporaryDir& d, const QString& n) { Write(PanelXml(Numeric(1), "Record"), d, n); },
     1, "is not a panel callback", false},
    {"ControlNumberOnLabel", "Label.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write(PanelXml("<item><widget class=\"QLabel\" name=\"caption\">"
                        "<property name=\"controlId\" stdset=\"0\"><number>4</number></property>"
                        "</widget></item>"),
               d, n);
     },
     1, "is no control", false},
    {"ControlNumberNotInteger", "Text.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write(PanelXml("<item><widget class=\"PwLed\" name=\"lamp\">"
                        "<property name=\"controlId\" stdset=\"0\"><string>four</string>"
                        "</property></widget></item>"),
               d, n);
     },
     1, "is not an integer", false},
    {"BadValueType", "Type.uir",
     [](const QTemporaryDir& d, const QString& n) {
         Write(PanelXml("<item><widget class=\"PwNumeric\" name=\"n\">"
                        "<property name=\"controlId\" stdset=\"0\"><number>1</number></property>"
                        "<property name=\"valueType\" stdset=\"0\"><string>float</string>"
                        "</property></widget></item>"),
               d, n);
     },
     1, "valueType \"float\"", false},
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }

class LoaderFailure : public ::testing::TestWithParam<BadFile> {
protected:
    // A load that blocks ends the test process instead of hanging the suite.
    void SetUp() override { alarm(30); }
    void TearDown() override {
        alarm(0);
        ui_testing::ResetEngine();
    }
};

TEST_P(LoaderFailure, NegativeHandleAndOneLineNamingFileAndFault) {
    const BadFile& c = GetParam();
    if (c.needsNonRoot && geteuid() == 0) {
        GTEST_SKIP() << "running as root: a file's mode does not stop root reading it";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    c.make(dir, QString::fromLatin1(c.fileName));
    ui_testing::SetPanelSearchDirs({dir.path().toStdString()});

    ::testing::internal::CaptureStderr();
    const int handle = LoadPanel(0, c.fileName, c.resource);
    const QStringList lines = Lines(::testing::internal::GetCapturedStderr());

    EXPECT_LT(handle, 0);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(c.fileName))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(c.fault))) << lines[0].toStdString();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->objectName() == "Fixture"; }))
        << "a failed load leaves no panel behind";
}

INSTANTIATE_TEST_SUITE_P(BadFiles, LoaderFailure, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

class LoaderSearch : public ::testing::Test {
protected:
    void TearDown() override { ui_testing::ResetEngine(); }
    static std::string Titled(const char* title) {
        std::string xml = PanelXml(Numeric(1));
        const std::string root = "<widget class=\"QWidget\" name=\"Fixture\">\n";
        xml.insert(xml.find(root) + root.size(),
                   std::string("<property name=\"windowTitle\"><string>") + title +
                       "</string></property>\n");
        return xml;
    }
    static std::string TitleOf(int panel) {
        char title[64] = {};
        GetPanelAttribute(panel, ATTR_TITLE, title, sizeof title);
        return title;
    }
    QTemporaryDir first, second;
};

TEST_F(LoaderSearch, PlainNameIsLookedForInTheDirectoriesInOrder) {
    WriteFile(first, "Panel.uir", Titled("first"));
    WriteFile(second, "Panel.uir", Titled("second"));
    WriteFile(second, "Only.uir", Titled("only in second"));
    ui_testing::SetPanelSearchDirs({first.path().toStdString(), second.path().toStdString()});

    ::testing::internal::CaptureStderr();
    const int a = LoadPanel(0, "Panel.uir", 1);
    const int b = LoadPanel(0, "Only.uir", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(TitleOf(a), "first");
    EXPECT_EQ(TitleOf(b), "only in second");
    EXPECT_FALSE(ui_testing::PanelWidget(a)->isVisible()) << "a panel loads hidden";
}

TEST_F(LoaderSearch, NameWithDirectoryIsOpenedAsGiven) {
    const QString path = WriteFile(second, "Elsewhere.uir", Titled("given path"));
    WriteFile(first, "Elsewhere.uir", Titled("search dir"));
    ui_testing::SetPanelSearchDirs({first.path().toStdString()});
    const int panel = LoadPanel(0, qPrintable(path), 1);
    ASSERT_GT(panel, 0);
    EXPECT_EQ(TitleOf(panel), "given path");
}

TEST_F(LoaderSearch, FixturePanelLoadsQuietlyWithEveryControl) {
    WriteFile(first, "Fixture.uir", FixturePanelXml());
    ui_testing::SetPanelSearchDirs({first.path().toStdString()});
    ::testing::internal::CaptureStderr();
    const int panel = LoadPanel(0, "Fixture.uir", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_GT(panel, 0);
    for (int id = FIX_COUNT; id <= FIX_OTHER; ++id) {
        EXPECT_NE(ui_testing::ControlWidget(panel, id), nullptr) << "control " << id;
    }
    EXPECT_EQ(ui_testing::ControlWidget(panel, 99), nullptr);
}

TEST(LoaderArguments, ChildPanelAndNullNameAreRefusedWithALine) {
    ::testing::internal::CaptureStderr();
    EXPECT_LT(LoadPanel(1, "Any.uir", 1), 0);
    EXPECT_LT(LoadPanel(0, nullptr, 1), 0);
    EXPECT_EQ(Lines(::testing::internal::GetCapturedStderr()).size(), 2);
}

}  // namespace
