// What reaches a screen reader over the accessibility bus (AT-SPI), on an X display of its
// own (run by run_atspi.sh, skipped without it): the changes each control tells as they
// happen (caught on their way to the bus), and what a client reading the windows over AT-SPI
// gets of each field, compared with what the field draws.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include <memory>

#include "bench/ui/bench_panel.h"
#include "bus/bus_scene.h"
#include "panel/controls.h"
#include "panels/app_fixture.h"
#include "platform/bus/ui/bus_view.h"
#include "support/accessibility_events.h"

namespace {

// Runs the event loop in slices of up to 20 ms until Qt reports accessibility as active, for about
// three seconds at most. The bridge connects while events are processed, so a single check at the
// start could find it inactive too early. Without a bus every call costs the full wait before it
// answers false.
bool AccessibilityActive() {
    QElapsedTimer t;
    t.start();
    while (!QAccessible::isActive() && t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return QAccessible::isActive();
}

// GTEST_SKIP returns from the function it stands in, so this is a macro: a helper function would
// leave itself and not its caller. Used in SetUp, it also keeps the test body from running.
#define REQUIRE_BUS()                                                                     \
    if (!AccessibilityActive())                                                           \
    GTEST_SKIP() << "no accessibility bus: Qt's AT-SPI bridge is not active (run under " \
                    "tests/a11y/run_atspi.sh with at-spi2-core and Xvfb)"

QWidget* Widget(int panel, int control) { return ui_testing::ControlWidget(panel, control); }

// Gives what is on the screen, so that tests can compare a client's text with it: a label's own
// text, or else the line edit inside the widget. A spin box draws through such a child, so a unit
// such as " V" is part of the result. A widget with neither gives a text that fails the comparison
// instead of a null access.
QString Drawn(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    auto* edit = w->findChild<QLineEdit*>();
    return edit != nullptr ? edit->displayText() : QStringLiteral("(no text field)");
}

// Begins each test with both panels loaded and entry 0 of the port chooser picked. A test that
// needs the chooser without a choice has to reset the engine and load the panels again.
class BusEvents : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Checked before the panels are loaded, so a run without the bus ends here with nothing
        // chosen.
        REQUIRE_BUS();
        LoadBothPanels();
        ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0));
    }
};

TEST_F(BusEvents, AChangedNumberIsToldAsNewTextAndAsANewValue) {
    AccessibilityEvents events;
    QWidget* data = Widget(App.OperatorPanel, OPERATOR_DATA);
    // A known earlier value makes the next call a real change and gives a drawn text to compare
    // the removed text with. Its own events are cleared away.
    SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, static_cast<std::uint8_t>(0x0F));
    const QString before = Drawn(data);
    events.Clear();
    SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, static_cast<std::uint8_t>(0xA5));
    const auto text = events.Of(data, QAccessible::TextUpdated);
    // ASSERT and not EXPECT: the test must stop here if there is no event, because the next line
    // indexes the vector.
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].removed, before);
    // The field draws the byte as eight binary digits: A5h is 1010 0101. The value event carries
    // the number itself, 10 * 16 + 5 = 165.
    EXPECT_EQ(text[0].inserted, "10100101");
    EXPECT_EQ(text[0].inserted, Drawn(data));
    const auto value = events.Of(data, QAccessible::ValueChanged);
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0].value.toDouble(), 165.0);

    events.Clear();
    SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, static_cast<std::uint8_t>(0xA5));
    EXPECT_TRUE(events.Of(data, QAccessible::TextUpdated).empty()) << "the same value again";
    EXPECT_TRUE(events.Of(data, QAccessible::ValueChanged).empty());

    // A reading the timer fills in, and an entry the operator types, are told the same way.
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    QWidget* adc = Widget(App.OperatorPanel, OPERATOR_ADC);
    bench::TheBoard().SetAdcInputVolts(1.25);
    // Cleared after the mode switch and the new input voltage, so that what is counted below comes
    // from the one timer tick. The reading is compared with the drawn text, not with a fixed
    // number.
    events.Clear();
    ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
    const auto reading = events.Of(adc, QAccessible::TextUpdated);
    ASSERT_EQ(reading.size(), 1u);
    EXPECT_EQ(reading[0].inserted, Drawn(adc));
    EXPECT_TRUE(reading[0].inserted.endsWith(" V")) << reading[0].inserted.toStdString();
    QWidget* dac = Widget(App.OperatorPanel, OPERATOR_DAC);
    events.Clear();
    ASSERT_TRUE(ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, 2.0));
    ASSERT_EQ(events.Of(dac, QAccessible::TextUpdated).size(), 1u);
    EXPECT_EQ(events.Of(dac, QAccessible::TextUpdated)[0].inserted, Drawn(dac));
}

// Starts from an unlit lamp and sets 1, 1, 0, 0, 5. The first 1, the first 0 and the 5 are changes
// and must each be told once; the repeated 1 and 0 must tell nothing. The 5 shows that a non-zero
// value other than 1 lights the lamp too.
TEST_F(BusEvents, AnIndicatorThatLightsOrGoesOutIsToldOnceAndOnlyThen) {
    QWidget* busy = Widget(App.OperatorPanel, OPERATOR_STATUS_BUSY);
    // Qt keeps and owns this interface, so it is not deleted here, and it can be asked again on
    // each turn for the current state.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(busy);
    SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_BUSY, 0);
    AccessibilityEvents events;
    for (int lit : {1, 1, 0, 0, 5}) {
        SCOPED_TRACE(lit);
        // Taken from the accessible state before the call, so the expectation starts from what a
        // reader would be told, not from the previous number in the list.
        const bool wasLit = a->state().checked;
        events.Clear();
        SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_BUSY, lit);
        const auto told = events.Of(busy, QAccessible::StateChanged);
        if (wasLit == (lit != 0)) {
            EXPECT_TRUE(told.empty()) << "no change, nothing told";
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        // In a state event the flag marks which state changed, not its new value, so it is true
        // for going out as well as for lighting. The new value is read from the interface on the
        // next line.
        EXPECT_TRUE(told[0].changed.checked);
        EXPECT_EQ(a->state().checked, lit != 0);
        EXPECT_EQ(a->text(QAccessible::Value), lit ? "on" : "off");
    }
}

// Dims the field and undims it. `disabled` is marked as changed both times, while `readOnly` in
// the current state follows the attribute: true after 1, false after 0.
TEST_F(BusEvents, DimmingANumericIsToldAsAChangeOfState) {
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    QWidget* dac = Widget(App.OperatorPanel, OPERATOR_DAC);
    for (int dimmed : {1, 0}) {
        SCOPED_TRACE(dimmed);
        AccessibilityEvents events;
        SetCtrlAttribute(App.OperatorPanel, OPERATOR_DAC, ATTR_DIMMED, dimmed);
        const auto told = events.Of(dac, QAccessible::StateChanged);
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(told[0].changed.disabled);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(dac)->state().readOnly, dimmed == 1);
    }
}

TEST_F(BusEvents, TheChooserInvitesAChoiceThenTellsTheChoice) {
    // The fixture has already picked a port, so the engine is reset and the panels loaded again to
    // get a chooser without a choice. The widget is looked up after that, as it belongs to the
    // newly loaded panel.
    ui_testing::ResetEngine();
    LoadBothPanels();
    QWidget* chooser = Widget(App.SelectionPanel, SELECT_PORT);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chooser);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Choose a port\u2026"));
    AccessibilityEvents events;
    ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 1));
    const auto told = events.Of(chooser, QAccessible::ValueChanged);
    ASSERT_FALSE(told.empty()) << "the choice is not told";
    // The chooser counts from 0, so choice 1 is the second entry, LPT2. At least one value event
    // is asked for above, not an exact number.
    EXPECT_TRUE(a->text(QAccessible::Value).startsWith("LPT2"));
}

// The bench window's readouts and its voltage field tell their changes too.
TEST_F(BusEvents, TheBenchWindowTellsItsChangingValues) {
    // The test owns the panel through this pointer. The label and the spin box found below are its
    // children and go with it.
    std::unique_ptr<QWidget> panel(bench::CreateBenchPanel(bench::TheBoard()));
    panel->show();
    auto* volts = panel->findChild<QLabel*>("adcConverts");
    auto* fixed = panel->findChild<QDoubleSpinBox*>();
    ASSERT_NE(volts, nullptr);
    ASSERT_NE(fixed, nullptr);
    AccessibilityEvents events;
    bench::TheBoard().SetAdcInputVolts(1.5);
    // Refreshed by hand, so the result does not depend on when the window would do it by itself.
    bench::RefreshBenchPanel(panel.get());
    const auto text = events.Of(volts, QAccessible::TextUpdated);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].inserted, volts->text());
    // A label is read out by its name, so a new text has to be told as a new name as well.
    EXPECT_FALSE(events.Of(volts, QAccessible::NameChanged).empty());
    const auto field = events.Of(fixed, QAccessible::TextUpdated);
    ASSERT_FALSE(field.empty());
    // The field may tell its change in more than one event; the last one must carry the final
    // text. The field draws four decimals and the unit, so 1.5 becomes "1.5000 V".
    EXPECT_EQ(field.back().inserted, Drawn(fixed));
    EXPECT_EQ(field.back().inserted, "1.5000 V");
}

// Tests the bus view without the panels. One recorder is handed both to the view and to the scene
// that is started on it, which is how the scene's ticks reach the readouts.
class BusViewEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Qt allows no widget to be made before its application object exists.
        ui_testing::Application();
        REQUIRE_BUS();
        view_ = std::make_unique<ui::BusView>(recorder_);
        ASSERT_TRUE(bus_scene::Start(recorder_));
    }
    // gtest calls this even when SetUp skipped or failed, so the scene may not have been started
    // and `view_` may still be empty; resetting an empty pointer does nothing.
    void TearDown() override {
        bus_scene::Stop();
        view_.reset();
    }
    // Declared before `view_`, so the fixture's own reference to the recorder is released after
    // the view is destroyed.
    std::shared_ptr<BusRecorder> recorder_ = std::make_shared<BusRecorder>();
    std::unique_ptr<ui::BusView> view_;
};

TEST_F(BusViewEvents, TheReadoutsTellTheirNewValues) {
    view_->show();
    AccessibilityEvents events;
    bus_scene::SineTicks(2);
    view_->Refresh();
    int told = 0;
    for (QLabel* l : view_->findChildren<QLabel*>()) {
        // Readouts are told from the other labels by their focus policy: StrongFocus lets the
        // keyboard reach them. The rest are passed over.
        if (l->focusPolicy() != Qt::StrongFocus) continue;
        SCOPED_TRACE(l->accessibleName().toStdString());
        const auto text = events.Of(l, QAccessible::TextUpdated);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back().inserted, l->text());
        EXPECT_FALSE(events.Of(l, QAccessible::NameChanged).empty());
        ++told;
    }
    // Without this count the test would pass with nothing checked if the readouts lost their focus
    // policy and the loop skipped every label.
    EXPECT_EQ(told, 4);
}

// --- a client on the bus ---

const char kScript[] = PINWORK_A11Y_DIR "/read_screen.py";

// Runs the reader beside this program's event loop, which answers its questions.
struct Reader {
    // Destroying a QProcess kills a program that still runs, so a test that leaves early at a
    // failed ASSERT leaves no reader behind.
    QProcess process;
    // Passes the script its mode, "read" or "listen", and this program's process id. False when
    // the reader has not started within five seconds.
    bool Start(const char* mode) {
        // The system's Python, which has the distribution's pyatspi (not a user's own).
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        process.start(python,
                      {QString::fromLatin1(kScript), QString::fromLatin1(mode),
                       QString::number(QCoreApplication::applicationPid())});
        return process.waitForStarted(5000);
    }
    // Spins the event loop until `done` or ten seconds.
    template <typename Done>
    bool SpinUntil(Done done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000) {
            process.waitForReadyRead(5);
            out += process.readAllStandardOutput();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Collects what arrived since the last turn, such as output written just before the reader
        // ended. The condition is then asked once more, so one that came true right at the time
        // limit still counts.
        out += process.readAllStandardOutput();
        return done();
    }
    // True once the reader has ended, whatever its exit code, which the caller must check; false
    // if it still runs after ten seconds.
    bool Finish() {
        return SpinUntil([this] { return process.state() == QProcess::NotRunning; });
    }
    // All standard output so far, across every SpinUntil call. Standard error is a separate
    // channel and does not mix with the JSON.
    QByteArray out;
};

// Exit code 77 is the reader's way to say that it cannot work here, and its output is then the
// reason. The code means something only after the process has ended, so Finish or a check of the
// state goes first.
#define SKIP_IF_READER_SKIPPED(reader)                                                    \
    if ((reader).process.exitCode() == 77)                                                \
    GTEST_SKIP() << (reader).out.trimmed().toStdString()

// Name to what the reader got for it.
std::map<QString, QJsonObject> ByName(const QByteArray& json) {
    // Two objects of the same name leave the later one, so count() tells presence, not how many
    // there were. Output that is no JSON array gives an empty map, and the lookups then fail with
    // the raw output in the message.
    std::map<QString, QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        out[v.toObject().value("name").toString()] = v.toObject();
    }
    return out;
}

TEST_F(BusEvents, OverAtSpiEveryFieldReadsAsItIsDrawn) {
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, static_cast<std::uint8_t>(0xA5));
    // Close to full scale: 2.4994 * 4096 / 2.5 is about 4095.02, which is the highest code, 4095,
    // whether rounded or cut off.
    bench::TheBoard().SetAdcInputVolts(2.4994);
    ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
    DisplayPanel(App.OperatorPanel);
    auto recorder = std::make_shared<BusRecorder>();
    ui::BusView view(recorder);
    view.show();
    view.Refresh();
    // The variable shares its name with the namespace. Before `::` the compiler looks for
    // namespaces and types alone, so `bench::` still works in this initializer.
    std::unique_ptr<QWidget> bench(bench::CreateBenchPanel(bench::TheBoard()));
    bench->show();

    Reader reader;
    ASSERT_TRUE(reader.Start("read"));
    ASSERT_TRUE(reader.Finish());
    // Has to stand before the demand for exit code 0, or a skip would be reported as a failure.
    SKIP_IF_READER_SKIPPED(reader);
    ASSERT_EQ(reader.process.exitCode(), 0) << reader.process.readAllStandardError().toStdString();
    const auto read = ByName(reader.out);

    // `editable` is what a client should find for the field: an editable text when true, the
    // read-only state when false, and not both.
    struct Field {
        QWidget* widget;
        bool editable;
    };
    std::vector<Field> fields = {
        {Widget(App.SelectionPanel, SELECT_LPT1_ADDR), false},
        {Widget(App.SelectionPanel, SELECT_LPT2_ADDR), false},
        {Widget(App.SelectionPanel, SELECT_LPT3_ADDR), false},
        {Widget(App.OperatorPanel, OPERATOR_DATA), true},
        {Widget(App.OperatorPanel, OPERATOR_DAC), true},
        {Widget(App.OperatorPanel, OPERATOR_ADC), false},
        {bench->findChild<QDoubleSpinBox*>(), true},
    };
    for (const Field& f : fields) {
        const QString name = f.widget->accessibleName();
        SCOPED_TRACE(name.toStdString());
        // Checked before at(), which throws for a name that is not there.
        ASSERT_EQ(read.count(name), 1u) << reader.out.toStdString();
        const QJsonObject got = read.at(name);
        // Plain readings such as the port addresses and the ADC are spin buttons too, so what sets
        // them apart for a client is the read-only state and the missing editable text.
        EXPECT_EQ(got.value("role").toString(), "spin button");
        EXPECT_EQ(got.value("text").toString(), Drawn(f.widget));
        EXPECT_EQ(got.value("editableText").toBool(), f.editable);
        EXPECT_EQ(got.value("readOnly").toBool(), !f.editable);
        // What is spoken before the value is left open; it must end in the text as drawn.
        EXPECT_TRUE(got.value("spoken").toString().endsWith(Drawn(f.widget)))
            << got.value("spoken").toString().toStdString();
    }
    // The bus view's readouts are spoken by name, and the name says the value.
    int readouts = 0;
    for (QLabel* l : view.findChildren<QLabel*>()) {
        if (l->focusPolicy() != Qt::StrongFocus) continue;
        ++readouts;
        const QString name = QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(read.count(name), 1u) << reader.out.toStdString();
        EXPECT_EQ(read.at(name).value("text").toString(), l->text());
        // A readout can have several lines, and the spoken text has spaces where the lines break,
        // so the drawn text is flattened the same way before the search.
        QString flat = l->text();
        flat.replace('\n', ' ');
        EXPECT_TRUE(read.at(name).value("spoken").toString().contains(flat));
    }
    EXPECT_EQ(readouts, 4);
}

TEST_F(BusEvents, OverAtSpiAChangedNumberIsHeardAsItsNewText) {
    Reader reader;
    ASSERT_TRUE(reader.Start("listen"));
    ASSERT_TRUE(reader.SpinUntil([&] {
        // The reader's end also ends the wait; otherwise one that skips at once would cost the
        // full ten seconds.
        return reader.out.contains("ready\n") || reader.process.state() == QProcess::NotRunning;
    }));
    // A reader that ended without listening has either skipped or failed. After this block it is
    // known to have written its ready line.
    if (reader.process.state() == QProcess::NotRunning) {
        SKIP_IF_READER_SKIPPED(reader);
        FAIL() << reader.out.toStdString();
    }
    // A few changes over a second and a half: the program may hear of the reader's last
    // listeners a little after the reader is ready, on a busy machine.
    for (int i = 0; i < 6; ++i) {
        // The two bytes are complements, so every turn after the first changes all eight bits and
        // is a real change; a repeated value would tell nothing. Even turns set A5h and light the
        // lamp, odd turns set 5Ah and put it out.
        const std::uint8_t data = i % 2 ? 0x5A : 0xA5;
        SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, data);
        SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_BUSY, i % 2 ? 0 : 1);
        QElapsedTimer pause;
        pause.start();
        // A pause in which the bus is still served; a plain sleep would leave the reader's
        // requests unanswered. The result is of no interest.
        reader.SpinUntil([&] { return pause.elapsed() >= 250; });
    }
    // Nothing tells the reader to stop: it has to end by itself within the ten seconds of Finish.
    ASSERT_TRUE(reader.Finish());
    ASSERT_EQ(reader.process.exitCode(), 0);
    // The mark is six bytes long with its line break, and the JSON begins right behind it.
    const QByteArray json = reader.out.mid(reader.out.indexOf("ready\n") + 6);
    bool text = false, value = false, lamp = false;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        const QJsonObject e = v.toObject();
        const QString type = e.value("type").toString();
        const QString name = e.value("name").toString();
        // Each flag stays set after one match. Neither the number nor the order of the events is
        // checked, since the first changes may come before all listeners are in place. The text
        // looked for is A5h, the byte of the even turns.
        text = text || (name == "Data value" && type == "object:text-changed:insert" &&
                        e.value("text").toString() == "10100101");
        value = value || (name == "Data value" &&
                          type == "object:property-change:accessible-value");
        // A prefix is compared, so a type with more detail after `checked` matches too.
        lamp = lamp || (name == "BUSY" && type.startsWith("object:state-changed:checked"));
    }
    EXPECT_TRUE(text) << json.toStdString();
    EXPECT_TRUE(value) << json.toStdString();
    EXPECT_TRUE(lamp) << json.toStdString();
}

// Before a choice the chooser shows an invitation, and a reader reads it, not nothing.
TEST_F(BusEvents, OverAtSpiTheChooserReadsChooseAPortUntilAPortIsChosen) {
    ui_testing::ResetEngine();
    LoadBothPanels();
    // -1 stands for making no choice. The second turn goes on with the same panels and picks LPT2,
    // and each turn starts a reader of its own.
    for (int choice : {-1, 1}) {
        SCOPED_TRACE(choice);
        if (choice >= 0) {
            ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, choice));
        }
        Reader reader;
        ASSERT_TRUE(reader.Start("read"));
        ASSERT_TRUE(reader.Finish());
        SKIP_IF_READER_SKIPPED(reader);
        const auto read = ByName(reader.out);
        ASSERT_EQ(read.count("Port"), 1u) << reader.out.toStdString();
        const QString text = read.at("Port").value("text").toString();
        // Read by property name, so the test does not need the chooser's class.
        const QString drawn = Widget(App.SelectionPanel, SELECT_PORT)->property("currentText")
                                  .toString();
        if (choice < 0) {
            EXPECT_EQ(text, QStringLiteral("Choose a port\u2026"));
        } else {
            EXPECT_EQ(text, drawn);
            EXPECT_TRUE(text.startsWith("LPT2")) << text.toStdString();
        }
        // The spoken order is name, role, text, so the invitation follows "Port combo box" just as
        // a chosen port does.
        EXPECT_EQ(read.at("Port").value("spoken").toString(), "Port combo box " + text);
    }
}

}  // namespace
