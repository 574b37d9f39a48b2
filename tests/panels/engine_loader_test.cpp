// The loader: every way a panel file can fail to load. Each failure gives a negative handle
// and exactly one stderr line naming the file and the fault.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QWidget>

#include "fixture_panels.h"
#include "loader_helpers.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

using loader_test::Lines;
using loader_test::Numeric;

// One way to fail, run as one test: `make` puts the file into an empty directory, LoadPanel is
// called with `fileName` and `resource`, and the single stderr line must contain both `fileName`
// and `fault`. Rows share nothing, so they can be added or reordered freely as long as each label
// stays unique.
struct BadFile {
    const char* label;
    const char* fileName;
    // Runs inside the test, not when the table is built. It may create nothing (Missing) or a
    // second entry beside the named one (LinkToAFifo).
    std::function<void(const QTemporaryDir&, const QString& name)> make;
    // The last argument of LoadPanel: 1 in every row but ResourceTwo, where the file itself is
    // good and only this number is refused.
    int resource;
    const char* fault;       // a part of the stderr line
    bool needsNonRoot;       // root reads any file whatever its mode
};

void Write(const std::string& text, const QTemporaryDir& dir, const QString& name) {
    WriteFile(dir, name, text);
}

// Reads from the directory the build passes in as PINWORK_RESOURCE_DIR, so the edited rows follow
// the real panel files. A file that cannot be opened gives an empty string, which Edited turns
// into an empty panel file.
std::string Shipped(const char* name) {
    QFile f(QStringLiteral(PINWORK_RESOURCE_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// A shipped panel file with `from` (which it holds) replaced by `to`, saved under its own
// name: the loader holds it to what the program needs of that file.
std::function<void(const QTemporaryDir&, const QString&)> Edited(const char* file,
                                                                   std::string from,
                                                                   std::string to) {
    // The texts are captured by value because the lambda outlives this call: it is stored in the
    // table and runs only when its test does.
    return [file, from, to](const QTemporaryDir& d, const QString& n) {
        std::string xml = Shipped(file);
        // Only the first match is replaced, so `from` must be long enough, or come early enough in
        // the file, to hit the widget meant. If the shipped file no longer holds it, an empty file
        // is written; that fails as malformed XML, the row's own fault is not found in the line,
        // and the outdated edit shows up as a failed test.
        const std::size_t at = xml.find(from);
        Write(at == std::string::npos ? std::string() : xml.replace(at, from.size(), to), d, n);
    };
}

// The shipped file with the controlId of the widget `widget` set to `id`, or removed for -1.
std::string WithId(std::string xml, const std::string& widget, int id) {
    // The inner search finds the widget by name, the outer one the first controlId after it. The
    // widget must therefore have a controlId of its own: without one, the number of a later widget
    // would be changed instead.
    const std::size_t at = xml.find("<property name=\"controlId\"", xml.find("name=\"" + widget + "\""));
    // 11 is the length of "</property>", so `end` lies just past the closing tag and the erase
    // below takes the whole property, leaving the XML well formed.
    const std::size_t end = xml.find("</property>", at) + 11;
    if (id < 0) return xml.erase(at, end - at);
    // 8 is the length of "<number>". The digits from there to the next '<' are replaced whatever
    // their count, so 9 can become 10 and 14 can become 16.
    const std::size_t number = xml.find("<number>", at) + 8;
    return xml.replace(number, xml.find('<', number) - number, std::to_string(id));
}

// Applies the changes one after another to the same text. Widgets are found by name, not by
// number, so a swap needs no spare number: with {"dac", 14}, {"adc", 13} both hold 14 for a
// moment, then adc is found by its name and gets 13.
std::function<void(const QTemporaryDir&, const QString&)> Renumbered(
    const char* file, std::vector<std::pair<std::string, int>> ids) {
    return [file, ids](const QTemporaryDir& d, const QString& n) {
        std::string xml = Shipped(file);
        for (const auto& [widget, id] : ids) xml = WithId(xml, widget, id);
        Write(xml, d, n);
    };
}

// The first rows fail on the file itself (its type, size, permissions or XML), the next ones on
// what a small generated panel holds. Most of the later rows take a shipped file and break one
// thing the program relies on, so a change to those files can mean a change here. Each fault is
// matched as a substring: a short one leaves the wording free, a long one pins the control's
// number, name and widget.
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
         // The link is followed, so the type reported is that of its target. /dev/null reads as
         // empty, and without the type check the fault would be the one of EmptyFile, malformed
         // XML.
         symlink("/dev/null", qPrintable(QDir(d.path()).filePath(n)));
     },
     1, "cannot be read: a character device, not a regular file", false},
    {"LinkToAFifo", "Link.uir",
     [](const QTemporaryDir& d, const QString& n) {
         // The target is relative and is resolved from the link's own directory, where the pipe
         // was just made. The stderr line must still name Link.uir, the file asked for, not the
         // pipe behind it.
         mkfifo(qPrintable(QDir(d.path()).filePath("pipe")), 0600);
         symlink("pipe", qPrintable(QDir(d.path()).filePath(n)));
     },
     1, "a FIFO", false},
    // A valid panel padded past the size cap is refused before it is read.
    {"Oversized", "Large.uir",
     [](const QTemporaryDir& d, const QString& n) {
         std::string xml = FixturePanelXml();
         // 5 << 20 is 5242880 spaces, well past the cap of 4194304 (4 << 20). They sit in an XML
         // comment ahead of the root element, so the file stays a well-formed panel and its size
         // is the one thing wrong with it.
         xml.insert(xml.find("<ui"), "<!--" + std::string(5 << 20, ' ') + "-->");
         Write(xml, d, n);
     },
     1, "more than the 4194304 a panel file may have", false},
    {"NoPermission", "Locked.uir",
     [](const QTemporaryDir& d, const QString& n) {
         // Mode 0 takes the read permission from everyone, the owner included. Root can read it
         // all the same, which is why this row sets needsNonRoot.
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
         // None of the 20000 widgets is closed, so the text is malformed as well. Expecting the
         // nesting fault shows that depth is checked while reading, before the missing end tags
         // are reached.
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
         // The two widgets have different names, so the number 7 is all that clashes.
         Write(PanelXml(Numeric(7, "first") + Numeric(7, "second")), d, n);
     },
     1, "control number 7 is given twice", false},
    {"UnknownCallback", "Unbound.uir",
     [](const QTemporaryDir& d, const QString& n) {
         // The callback name is looked up during the load, so an unknown one is reported at once
         // and not when the operator first uses the switch.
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
         // The property is there but holds a string element where a number belongs. It must be
         // refused, not read as 0 or treated as absent.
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
    // The program's own files, edited so that they no longer work: a control's number
    // changed, removed or swapped with another's.
    {"ReadingRenumbered", "Pinwork.uir", Renumbered("Pinwork.uir", {{"adc", 16}}), 1,
     "control 14 OPERATOR_ADC is missing: no control has controlId 14; the widget \"adc\" has "
     "controlId 16", false},
    {"ReadingsSwapped", "Pinwork.uir", Renumbered("Pinwork.uir", {{"dac", 14}, {"adc", 13}}), 1,
     "control 13 OPERATOR_DAC is the widget \"adc\", not \"dac\"", false},
    {"ControlSwitchesSwapped", "Pinwork.uir",
     Renumbered("Pinwork.uir", {{"strobe", 10}, {"autoFeed", 9}}), 1,
     "control 9 OPERATOR_CTRL_STROBE is the widget \"autoFeed\", not \"strobe\"", false},
    {"ChooserNumberRemoved", "RavididedAzoz.uir", Renumbered("RavididedAzoz.uir", {{"port", -1}}),
     1, "\"port\" (PwChooser) names a callback but has no controlId", false},
    {"AddressNumberRemoved", "RavididedAzoz.uir",
     Renumbered("RavididedAzoz.uir", {{"lpt1Address", -1}}), 1,
     "control 5 SELECT_LPT1_ADDR is missing: no control has controlId 5; the widget "
     "\"lpt1Address\" has no controlId", false},
    // Choosing LPT1 would open no port.
    {"ChooserWithoutSelected", "RavididedAzoz.uir",
     Edited("RavididedAzoz.uir", "<property name=\"callback\" stdset=\"0\">\n         <string "
                                 "notr=\"true\">Selected</string>\n        </property>", ""),
     1, "control 2 SELECT_PORT (\"port\") has no callback: it must carry the callback Selected",
     false},
    {"ChooserItemsReordered", "RavididedAzoz.uir",
     Edited("RavididedAzoz.uir", "<string>LPT1</string>\n         </property>\n        </item>",
            "<string>LPT0</string>\n         </property>\n        </item>"),
     1,
     "control 2 SELECT_PORT (\"port\") offers the items [LPT0, LPT2, LPT3]; the program needs "
     "[LPT1, LPT2, LPT3]", false},
    {"SelectedOnAnAddress", "RavididedAzoz.uir",
     Edited("RavididedAzoz.uir", "name=\"lpt2Address\">",
            "name=\"lpt2Address\"><property name=\"callback\" stdset=\"0\">"
            "<string>Selected</string></property>"),
     1, "control 4 SELECT_LPT2_ADDR (\"lpt2Address\") carries the callback Selected; the "
        "program binds none to it", false},
    // A callback or a property the program relies on deleted.
    {"TimerWithoutRead", "Pinwork.uir",
     Edited("Pinwork.uir", "<string notr=\"true\">Read</string>", "<string>ChangeMode</string>"),
     1, "control 26 OPERATOR_TIMER (\"timer\") carries the callback ChangeMode: it must carry "
        "the callback Read", false},
    {"OperatorPanelWithoutQuit", "Pinwork.uir",
     Edited("Pinwork.uir", "<property name=\"panelCallback\" stdset=\"0\">\n   <string notr=\"true\">"
                           "Quit</string>\n  </property>", ""),
     1, "the panel has no panel callback: it must carry Quit", false},
    {"TimerEnabledAtLoad", "Pinwork.uir",
     Edited("Pinwork.uir", "<bool>false</bool>\n   </property>\n   <property name=\"geometry\"",
            "<bool>true</bool>\n   </property>\n   <property name=\"geometry\""),
     1, "control 26 OPERATOR_TIMER (\"timer\"): timerEnabled is true; the program needs it false",
     false},
    {"TimerIntervalPastASecond", "Pinwork.uir",
     Edited("Pinwork.uir", "<number>100</number>\n   </property>\n   <property name=\"timerEnabled\"",
            "<number>1001</number>\n   </property>\n   <property name=\"timerEnabled\""),
     1, "interval is 1001; the program needs from 10 to 1000", false},
    {"DataDigitsDeleted", "Pinwork.uir",
     Edited("Pinwork.uir", "<property name=\"digits\" stdset=\"0\">\n           <number>8</number>"
                           "\n          </property>", ""),
     1, "control 2 OPERATOR_DATA (\"data\"): digits is 0; the program needs 8", false},
    {"ReadingWithTwoDecimals", "Pinwork.uir",
     Edited("Pinwork.uir", "<number>4</number>", "<number>3</number>"), 1,
     "control 14 OPERATOR_ADC (\"adc\"): decimals is 3; the program needs from 4 to 6", false},
    // A control the program needs hidden.
    {"ChooserHidden", "RavididedAzoz.uir",
     Edited("RavididedAzoz.uir", "name=\"port\">",
            "name=\"port\"><property name=\"visible\"><bool>false</bool></property>"),
     1, "control 2 SELECT_PORT (\"port\") is hidden: the program needs it seen", false},
    {"StatusLinesHidden", "Pinwork.uir",
     Edited("Pinwork.uir", "name=\"statusGroup\">",
            "name=\"statusGroup\"><property name=\"visible\"><bool>false</bool></property>"),
     1, "control 3 OPERATOR_STATUS_SELECT (\"select\") is hidden by the area \"statusGroup\"", false},
    {"ModeSwitchDimmed", "Pinwork.uir",
     Edited("Pinwork.uir", "name=\"modeGroup\">",
            "name=\"modeGroup\"><property name=\"enabled\"><bool>false</bool></property>"),
     1, "control 15 OPERATOR_MODE (\"mode\") is dimmed by the area \"modeGroup\"", false},
    {"SelectionPanelSeeThrough", "RavididedAzoz.uir",
     Edited("RavididedAzoz.uir", "name=\"SelectionPanel\">",
            "name=\"SelectionPanel\"><property name=\"windowOpacity\"><double>0</double>"
            "</property>"),
     1, "the panel is see-through (windowOpacity 0)", false},
    {"StatusLinesInAnUncheckedGroup", "Pinwork.uir",
     Edited("Pinwork.uir", "name=\"statusGroup\">",
            "name=\"statusGroup\"><property name=\"checkable\"><bool>true</bool></property>"
            "<property name=\"checked\"><bool>false</bool></property>"),
     1, "(\"select\") is dimmed by the area \"statusGroup\" that holds it (unchecked)", false},
    {"ReadingNeverRedrawn", "Pinwork.uir",
     Edited("Pinwork.uir", "name=\"adc\">",
            "name=\"adc\"><property name=\"updatesEnabled\"><bool>false</bool></property>"),
     1, "control 14 OPERATOR_ADC (\"adc\") is never redrawn (updatesEnabled false)", false},
    {"LedLitInBlack", "Pinwork.uir",
     Edited("Pinwork.uir", "name=\"busy\">",
            "name=\"busy\"><property name=\"onColor\" stdset=\"0\"><color><red>0</red>"
            "<green>0</green><blue>0</blue></color></property>"),
     1, "control 6 OPERATOR_STATUS_BUSY (\"busy\"): onColor #ff000000 cannot be told lit from "
        "dark", false},
    // A numeric's value outside its own range, in any panel file.
    {"SetPointPastItsRange", "Pinwork.uir",
     Edited("Pinwork.uir", "<double>0.0</double>", "<double>1e308</double>"), 1,
     "control 13 (\"dac\", PwRealNumeric): value 1e+308 is outside its range -10 to 10", false},
    {"ValueJustPastItsRange", "Small.uir",
     [](const QTemporaryDir& d, const QString& n) {
         // 2.5000000000000004 is the next double above 2.5, so the range check has no tolerance.
         // The line has to print all 17 digits: rounded to fewer, the value would read 2.5 and
         // seem to lie inside the range.
         Write(PanelXml("<item><widget class=\"PwRealNumeric\" name=\"r\"><property "
                        "name=\"controlId\" stdset=\"0\"><number>1</number></property>"
                        "<property name=\"maximum\"><double>2.5</double></property>"
                        "<property name=\"value\"><double>2.5000000000000004</double>"
                        "</property></widget></item>"),
               d, n);
     },
     1, "value 2.5000000000000004 is outside its range 0 to 2.5", false},
    {"RangePastWhatAFieldShows", "Wide.uir",
     [](const QTemporaryDir& d, const QString& n) {
         // The maximum is one above the limit of 1000000000000000, and a double still holds it
         // exactly. No value is set, so it is the range itself that is refused.
         Write(PanelXml("<item><widget class=\"PwRealNumeric\" name=\"r\"><property "
                        "name=\"controlId\" stdset=\"0\"><number>1</number></property>"
                        "<property name=\"maximum\"><double>1000000000000001</double></property>"
                        "</widget></item>"),
               d, n);
     },
     1, "range 0 to 1000000000000001 reaches past the 1000000000000000", false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadFile.
// Without it a failing test would print the parameter as raw bytes instead of its label.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }

class LoaderFailure : public ::testing::TestWithParam<BadFile> {
protected:
    // A load that blocks ends the test process instead of hanging the suite.
    void SetUp() override { alarm(30); }
    void TearDown() override {
        // Cancels the pending alarm, which belongs to the process and not to the test; left
        // running, it would end a later test that did nothing wrong.
        alarm(0);
        ui_testing::ResetEngine();
    }
};

// The same steps serve every row: make the file, make its directory the only one searched, load
// with stderr captured, then check the handle, the line and the widgets left over.
TEST_P(LoaderFailure, NegativeHandleAndOneLineNamingFileAndFault) {
    const BadFile& c = GetParam();
    // The effective user id decides what may be read, so that is the one asked. The skip comes
    // before anything is created.
    if (c.needsNonRoot && geteuid() == 0) {
        GTEST_SKIP() << "running as root: a file's mode does not stop root reading it";
    }
    QTemporaryDir dir;
    // If the directory could not be made, most rows would fail for a reason that has nothing to do
    // with the loader, so the test stops here.
    ASSERT_TRUE(dir.isValid());
    c.make(dir, QString::fromLatin1(c.fileName));
    ui_testing::SetPanelSearchDirs({dir.path().toStdString()});

    ::testing::internal::CaptureStderr();
    const int handle = LoadPanel(0, c.fileName, c.resource);
    // The capture holds whatever was written to stderr during the load, so a stray warning from a
    // library would also count as a line and fail the check below.
    const QStringList lines = Lines(::testing::internal::GetCapturedStderr());

    EXPECT_LT(handle, 0);
    // Has to be an ASSERT: with no line at all, lines[0] below would be out of range. On failure
    // the message shows every line that was captured.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(c.fileName))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(c.fault))) << lines[0].toStdString();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->objectName() == "Fixture"; }))
        << "a failed load leaves no panel behind";
}

// The label becomes the last part of the test's name and can be used in a filter. GoogleTest
// accepts only letters, digits and underscores there and wants each name once, which limits what a
// new row may use as its label.
INSTANTIATE_TEST_SUITE_P(BadFiles, LoaderFailure, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
