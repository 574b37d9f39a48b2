/*
 * Builds panel files as XML text, writes them to a temporary directory and loads them by name,
 * with callbacks that append what they receive to g_seen. The callback table and the program's
 * needs are registered once, by a global test environment, before the first test loads a panel.
 * FixturePanelTest then gives each test a newly loaded panel and an empty g_seen, and resets the
 * engine at the end. The recording callbacks share that one list, so its order is the order in
 * which they ran.
 */
#include "fixture_panels.h"

#include <iterator>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <QFile>

#include "app/pinwork.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

// Only FixturePanelTest clears this; a test on another fixture that reads it must clear it first.
std::vector<Seen> g_seen;

namespace {

int Record(int panel, int control, int event, void*, int, int) {
    g_seen.push_back({panel, control, event});
    return 0;
}

// A panel callback gets no control number; -1 cannot be mistaken for one of the fixture's, which
// run from 1 to 8.
int RecordPanel(int panel, int event, void*, int, int) {
    g_seen.push_back({panel, -1, event});
    return 0;
}

int StopOnTick(int panel, int control, int event, void*, int, int) {
    // Recorded before the quit, so the tick that ends the loop is in the list too.
    g_seen.push_back({panel, control, event});
    if (event == EVENT_TIMER_TICK) {
        QuitUserInterface(0);
    }
    return 0;
}

// Acts as the operator on another control while it runs: those events must wait until it
// has returned. Marks its own end with 1000 + the event.
int Nested(int panel, int control, int event, void*, int, int) {
    // For a changed FIX_OTHER the list should read {panel, 8, EVENT_VAL_CHANGED}, then {panel, 8,
    // 1000 + EVENT_VAL_CHANGED}, and only then Record's entries for FIX_COUNT. An entry between
    // the first two means an event was delivered while this callback still ran.
    g_seen.push_back({panel, control, event});
    if (event == EVENT_VAL_CHANGED) {
        // 42 lies within FIX_COUNT's maximum of 100.
        ui_testing::OperatorSetValue(panel, FIX_COUNT, 42);
    }
    g_seen.push_back({panel, control, 1000 + event});
    return 0;
}

// Two do-nothing functions, because control and panel callbacks differ in signature and each table
// entry fills the slot of its kind.
int Nothing(int, int, int, void*, int, int) { return 0; }
int NothingForThePanel(int, int, void*, int, int) { return 0; }

// The program's own callback names too, doing nothing, so that the loader's tests can load
// the program's panel files against what the program needs of them (app/panel_needs.cpp).
const CallbackEntry kFixtureCallbacks[] = {
    {"Record", Record, nullptr},
    {"RecordPanel", nullptr, RecordPanel},
    {"StopOnTick", StopOnTick, nullptr},
    {"Nested", Nested, nullptr},
    {"Selected", Nothing, nullptr},
    {"Read", Nothing, nullptr},
    {"ChangeMode", Nothing, nullptr},
    {"Quit", nullptr, NothingForThePanel},
};

// This table and the program's needs handed to the engine before any test runs.
class FixtureTables : public ::testing::Environment {
public:
    void SetUp() override {
        RegisterCallbacks(kFixtureCallbacks, std::size(kFixtureCallbacks));
        RegisterPanelNeeds(ProgramPanelNeeds, ProgramPanelNeedsCount);
    }
};

// Initialised before main() runs the tests, which is early enough for GoogleTest to call SetUp
// ahead of them all. GoogleTest owns the object, so nothing here may delete it.
const ::testing::Environment* const kFixtureTables =
    ::testing::AddGlobalTestEnvironment(new FixtureTables);

}  // namespace

// The arguments go in unescaped, so callers must pass well-formed XML. panel_check::Panel searches
// the result for the exact top-level <widget> tag with its line break, and PanelOfSize for "<ui";
// change that text here and those must follow.
std::string PanelXml(const std::string& widgets, const std::string& panelCallback,
                     const std::string& customWidgets) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
        "<class>Fixture</class>\n<widget class=\"QWidget\" name=\"Fixture\">\n";
    if (!panelCallback.empty()) {
        xml += "<property name=\"panelCallback\" stdset=\"0\"><string>" + panelCallback +
               "</string></property>\n";
    }
    xml += "<layout class=\"QVBoxLayout\" name=\"layout\">\n" + widgets + "</layout>\n";
    xml += "</widget>\n<customwidgets>\n" + customWidgets + "</customwidgets>\n</ui>\n";
    return xml;
}

// The ranges, callbacks and item lists here are repeated in the comments of the header's enum;
// keep the two in step.
std::string FixturePanelXml() {
    auto id = [](int n) {
        return "<property name=\"controlId\" stdset=\"0\"><number>" + std::to_string(n) +
               "</number></property>";
    };
    auto cb = [](const char* name) {
        return std::string("<property name=\"callback\" stdset=\"0\"><string>") + name +
               "</string></property>";
    };
    auto item = [](const std::string& cls, const std::string& name, const std::string& props) {
        return "<item><widget class=\"" + cls + "\" name=\"" + name + "\">" + props +
               "</widget></item>\n";
    };
    std::string w;
    w += item("PwNumeric", "count", id(FIX_COUNT) + cb("Record") +
              "<property name=\"maximum\"><number>100</number></property>");
    // 255 is 11111111 in base 2, so eight digits show the whole uint8 range. It names no callback,
    // so its changes leave nothing in g_seen.
    w += item("PwNumeric", "byte", id(FIX_BYTE) +
              "<property name=\"valueType\" stdset=\"0\"><string>uint8</string></property>"
              "<property name=\"displayIntegerBase\"><number>2</number></property>"
              "<property name=\"digits\" stdset=\"0\"><number>8</number></property>"
              "<property name=\"maximum\"><number>255</number></property>");
    w += item("PwRealNumeric", "volts", id(FIX_VOLTS) + cb("Record") +
              "<property name=\"minimum\"><double>-10</double></property>"
              "<property name=\"maximum\"><double>10</double></property>"
              "<property name=\"decimals\"><number>3</number></property>");
    w += item("PwSwitch", "toggle", id(FIX_SWITCH) + cb("Record"));
    w += item("PwLed", "lamp", id(FIX_LED) +
              "<property name=\"text\"><string>LAMP</string></property>");
    w += item("PwChooser", "choice", id(FIX_CHOOSER) + cb("Record") +
              "<item><property name=\"text\"><string>A</string></property></item>"
              "<item><property name=\"text\"><string>B</string></property></item>"
              "<item><property name=\"text\"><string>C</string></property></item>");
    w += item("PwTimer", "ticker", id(FIX_TIMER) + cb("StopOnTick") +
              "<property name=\"interval\" stdset=\"0\"><number>10</number></property>");
    w += item("PwNumeric", "other", id(FIX_OTHER) + cb("Nested"));
    return PanelXml(w, "RecordPanel");
}

// An existing file of that name is replaced. The path is returned even when the file cannot be
// opened; the caller then learns of it from the load.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& text) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    return path;
}

void FixturePanelTest::SetUp() {
    g_seen.clear();
    ASSERT_TRUE(dir_.isValid());
    WriteFile(dir_, "Fixture.uir", FixturePanelXml());
    // Must come before LoadPanel, which is given a bare file name.
    ui_testing::SetPanelSearchDirs({dir_.path().toStdString()});
    panel_ = LoadPanel(0, "Fixture.uir", 1);
    ASSERT_GT(panel_, 0);
}

void FixturePanelTest::TearDown() {
    // Reset first, then clear, so that anything recorded while the panels are discarded goes as
    // well.
    ui_testing::ResetEngine();
    g_seen.clear();
}

void FixturePanelTest::ShowActive() {
    QWidget* root = ui_testing::PanelWidget(panel_);
    DisplayPanel(panel_);
    QApplication::setActiveWindow(root);
    // Activation arrives through the event loop, hence the wait. A failed ASSERT leaves only this
    // helper, and the calling test runs on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
}
