// What a screen reader sees of the real panels, the pop-up and the bench window: every control
// named for what it is, windows named by their titles, indicators read-only with their state,
// and a timer tick that tells assistive technology only of what changed.
#include <set>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "panel/controls.h"
#include "app_fixture.h"
#include "bench/ui/bench_panel.h"

namespace {

// Walks the accessibility tree of live panels and compares what it reports with the state just put
// into them. The fixture resets the program and loads both panels; a test then fetches a widget's
// QAccessibleInterface, changes a control or the bench board, and reads name, value, role or state
// through that same interface. Names are checked by a recursive walk that collects offenders into
// a list, so an expected empty list prints the culprits when it fails. Board changes reach the
// operator panel only through a timer tick, and the bench window only through its refresh call, so
// those come before the checks that depend on them.
bool IsControl(QAccessible::Role role) {
    // Roles outside this set, such as static text and plain grouping, may go without a name; the
    // walk still descends through them to reach the controls inside.
    static const std::set<QAccessible::Role> kControls = {
        QAccessible::Window,     QAccessible::Dialog,      QAccessible::Button,
        QAccessible::CheckBox,   QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::SpinBox,    QAccessible::Slider,      QAccessible::EditableText,
        QAccessible::Indicator,  QAccessible::ListItem,    QAccessible::ProgressBar,
        QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::Dial};
    return kControls.count(role) > 0;
}

// Every control below `a` that has no name, as "role at depth" for the message.
void Unnamed(QAccessibleInterface* a, int depth, std::vector<std::string>* out) {
    // The root is depth 0, so nodes down to depth 20 are examined; the limit bounds the recursion
    // should an interface ever report a cycle.
    if (a == nullptr || depth > 20) return;
    // Trimming makes a name of nothing but spaces count as missing.
    if (IsControl(a->role()) && a->text(QAccessible::Name).trimmed().isEmpty()) {
        // An interface need not stand for a QObject (an item of a list, for instance), hence the
        // "?" and the empty object name in the message.
        QObject* o = a->object();
        out->push_back(std::string(o ? o->metaObject()->className() : "?") + " \"" +
                       (o ? o->objectName().toStdString() : "") + "\" role " +
                       std::to_string(a->role()));
    }
    // Children are visited whether or not the parent was reported, so one run lists the offenders
    // in parent-before-child order.
    for (int i = 0; i < a->childCount(); ++i) Unnamed(a->child(i), depth + 1, out);
}

std::vector<std::string> UnnamedIn(QWidget* w) {
    std::vector<std::string> out;
    Unnamed(QAccessible::queryAccessibleInterface(w), 0, &out);
    return out;
}

// Qt's accessibility cache owns the interface, so callers keep the pointer for as long as the
// widget lives and do not delete it.
QAccessibleInterface* AccessOf(int panel, int control) {
    return QAccessible::queryAccessibleInterface(ui_testing::ControlWidget(panel, control));
}

class ScreenReaderView : public AppTest {
protected:
    // The base reset has to come first, since it clears the panel handles that the loading then
    // fills. A fatal failure in here keeps the test body from running.
    void SetUp() override {
        AppTest::SetUp();
        LoadBothPanels();
    }
    // Index 0 is the first port. The operator panel is loaded but hidden until a port is chosen. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
    void ChooseLpt1() {
        ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0));
        ASSERT_TRUE(Visible(App.OperatorPanel));
    }
};

TEST_F(ScreenReaderView, EveryControlOfEveryPanelHasAName) {
    // The selection panel is walked before a port is chosen, because choosing one hides it.
    EXPECT_EQ(UnnamedIn(ui_testing::PanelWidget(App.SelectionPanel)),
              std::vector<std::string>{});
    ChooseLpt1();
    // Both modes are walked because the switch changes which controls are live: the set-point, for
    // one, is dimmed in mode 0.
    for (int mode : {0, 1}) {
        ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, mode);
        EXPECT_EQ(UnnamedIn(ui_testing::PanelWidget(App.OperatorPanel)),
                  std::vector<std::string>{}) << "mode " << mode;
    }
    // The test owns this window and destroys it on leaving; the board it shows belongs to the
    // bench and outlives it.
    std::unique_ptr<QWidget> benchPanel(bench::CreateBenchPanel(bench::TheBoard()));
    benchPanel->show();
    EXPECT_EQ(UnnamedIn(benchPanel.get()), std::vector<std::string>{});
}

TEST_F(ScreenReaderView, ThePopUpIsNamedAndItsButtonToo) {
    // SetUp installed a recorder that takes pop-ups in place of a window; with it there would be
    // no box to inspect.
    ui_testing::SetPopupRecorder(nullptr);  // the real message box
    std::vector<std::string> unnamed;
    QString name;
    // MessagePopup blocks until the box is closed, so the inspection is queued beforehand and runs
    // inside the box's own event loop. Capturing by reference works because these locals outlive
    // that blocking call.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // With no modal box the name stays empty, and the check after the call fails instead of a
        // null pointer being followed.
        if (box == nullptr) return;
        name = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
        unnamed = UnnamedIn(box);
        // Closing ends the modal loop; without it MessagePopup would not return and the test would
        // hang.
        box->close();
    });
    MessagePopup("Configuration error", "Selected port doesn't exist");
    EXPECT_EQ(name, "Configuration error");
    EXPECT_EQ(unnamed, std::vector<std::string>{});
}

TEST_F(ScreenReaderView, PanelsAreNamedByTheirTitles) {
    auto nameOf = [](int panel) {
        return QAccessible::queryAccessibleInterface(ui_testing::PanelWidget(panel))
            ->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf(App.SelectionPanel),
              ui_testing::PanelWidget(App.SelectionPanel)->windowTitle());
    // The operator panel's title carries the chosen port and its address, so the port must be
    // chosen before that name is read.
    ChooseLpt1();
    EXPECT_EQ(nameOf(App.OperatorPanel), "Using LPT1 (378h)");
}

TEST_F(ScreenReaderView, TheModeSwitchSaysWhichModeIsOn) {
    // One interface is kept across the mode change, so the later checks also show that it reports
    // live state and not a copy taken when it was fetched.
    QAccessibleInterface* mode = AccessOf(App.OperatorPanel, OPERATOR_MODE);
    EXPECT_EQ(mode->text(QAccessible::Name), "Mode");
    EXPECT_EQ(mode->text(QAccessible::Value), "Register mode");
    EXPECT_EQ(mode->text(QAccessible::Description), "Register mode");
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    EXPECT_EQ(mode->text(QAccessible::Value), "Converter mode");
    EXPECT_EQ(mode->text(QAccessible::Description), "Converter mode");
}

TEST_F(ScreenReaderView, StatusIndicatorsAreReadOnlyAndRefuseChanges) {
    for (int led : {OPERATOR_STATUS_BUSY, OPERATOR_STATUS_ACK, OPERATOR_STATUS_PAPER_END,
                    OPERATOR_STATUS_SELECT}) {
        // The control's number goes into each failure message, since the four indicators share the
        // same checks.
        SCOPED_TRACE(led);
        QAccessibleInterface* a = AccessOf(App.OperatorPanel, led);
        EXPECT_EQ(a->role(), QAccessible::Indicator);
        EXPECT_TRUE(a->state().readOnly);
        EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
        // The indicator is lit first so that a toggle that did work would show up as 0. The action
        // is then invoked directly, although no action is advertised, because a client may call
        // one without asking for the list.
        SetCtrlVal(App.OperatorPanel, led, 1);
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(IntOf(App.OperatorPanel, led), 1);
        EXPECT_EQ(a->text(QAccessible::Value), "on");
    }
    // The reading and the addresses can be read but not changed.
    for (auto [panel, control] : {std::pair{App.OperatorPanel, int{OPERATOR_ADC}},
                                  std::pair{App.SelectionPanel, int{SELECT_LPT1_ADDR}}}) {
        QAccessibleInterface* a = AccessOf(panel, control);
        EXPECT_TRUE(a->state().readOnly);
        EXPECT_FALSE(a->text(QAccessible::Value).isEmpty());
        ASSERT_NE(a->valueInterface(), nullptr);
        // The value found is the reference, so the check does not depend on what the address or
        // the reading happens to be at this point.
        const QVariant before = a->valueInterface()->currentValue();
        a->valueInterface()->setCurrentValue(2.0);
        EXPECT_EQ(a->valueInterface()->currentValue(), before);
    }
}

TEST_F(ScreenReaderView, TheReadingExplainsMinusOneOnlyWhenItIsMinusOne) {
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    QAccessibleInterface* adc = AccessOf(App.OperatorPanel, OPERATOR_ADC);
    // Four decimals and the unit are drawn, so 1.25 reads as "1.2500 V". The value -1.0 stands for
    // a converter that gave no answer, and just then the text gets an explanation after the
    // number.
    SetCtrlVal(App.OperatorPanel, OPERATOR_ADC, 1.25);
    EXPECT_EQ(adc->text(QAccessible::Value), "1.2500 V");
    SetCtrlVal(App.OperatorPanel, OPERATOR_ADC, -1.0);
    EXPECT_TRUE(adc->text(QAccessible::Value).contains("no answer"));
    EXPECT_TRUE(adc->text(QAccessible::Value).startsWith("-1.0000 V"));
    // The explanation belongs to the text alone: the control still holds exactly -1.0 for the
    // program to read.
    double held = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_ADC, &held);
    EXPECT_EQ(held, -1.0);
    for (QLabel* label : ui_testing::PanelWidget(App.OperatorPanel)->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("did not answer")) << "no standing error text";
    }
}

// A tick that changes nothing re-sets nothing: a mark put on what assistive technology reads
// (an indicator's description, the reading's text) survives it; a change replaces the mark.
TEST_F(ScreenReaderView, ATickTellsAssistiveTechnologyOnlyWhatChanged) {
    ChooseLpt1();
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, 1.0);
    // These ticks let the outputs and the reading settle, so that the tick after the marks are
    // placed has nothing left to change.
    for (int i = 0; i < 3; ++i) ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);

    const QString mark = QStringLiteral("mark");
    // Filled in the order BUSY, ACK, PAPER END, SELECT; the checks below rely on index 2 being
    // PAPER END.
    std::vector<QWidget*> leds;
    for (int led : {OPERATOR_STATUS_BUSY, OPERATOR_STATUS_ACK, OPERATOR_STATUS_PAPER_END,
                    OPERATOR_STATUS_SELECT}) {
        leds.push_back(ui_testing::ControlWidget(App.OperatorPanel, led));
        leds.back()->setAccessibleDescription(mark);
    }
    auto* adcText =
        ui_testing::ControlWidget(App.OperatorPanel, OPERATOR_ADC)->findChild<QLineEdit*>();
    ASSERT_NE(adcText, nullptr);
    const QString reading = adcText->text();
    // This overwrites the inner text field and leaves the control's number alone, so the mark
    // vanishes only if something writes the text again.
    adcText->setText(mark);
    ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
    for (QWidget* led : leds) EXPECT_EQ(led->accessibleDescription(), mark);
    EXPECT_EQ(adcText->text(), mark) << "the same reading is not formatted and shown again";

    bench::TheBoard().SetStatusPin(12, true);  // PAPER END: its indicator lights
    bench::TheBoard().SetAdcInputVolts(2.0);   // and the reading changes
    // A single tick must carry both board changes to the panel, while the three indicators whose
    // pins did not move keep their marks.
    ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
    EXPECT_EQ(leds[2]->accessibleDescription(), "on");
    for (QWidget* led : {leds[0], leds[1], leds[3]}) EXPECT_EQ(led->accessibleDescription(), mark);
    EXPECT_NE(adcText->text(), mark);
    // Differing from the mark shows the text was written again; differing from the old reading
    // shows it was written with the new value.
    EXPECT_NE(adcText->text(), reading);
}

TEST_F(ScreenReaderView, TheBenchWindowTellsValuesAndLevels) {
    bench::Board& board = bench::TheBoard();
    std::unique_ptr<QWidget> panel(bench::CreateBenchPanel(board));
    auto* volts = panel->findChild<QLabel*>("dacVolts");
    ASSERT_NE(volts, nullptr);
    // A readout's name joins its caption and its current text; on a board just reset the output is
    // 0.0000 V.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(volts)->text(QAccessible::Name),
              "DAC output voltage: 0.0000 V");
    for (const char* name : {"dacCode", "dacFrames", "adcConverts"}) {
        auto* label = panel->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name)
                        .endsWith(": " + label->text())) << name;
    }
    QWidget* lamp = nullptr;
    // The lamp is looked up by its accessible name, so a changed name fails the test at the
    // assertion below.
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (w->accessibleName() == "Pin 11 BUSY level") lamp = w;
    }
    ASSERT_NE(lamp, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(lamp);
    EXPECT_EQ(a->role(), QAccessible::Indicator);
    EXPECT_TRUE(a->state().readOnly);
    board.SetStatusPin(11, true);
    // Setting the pin alters the board alone; the refresh copies the level to the lamp. The
    // interface fetched before it must then report the new level.
    bench::RefreshBenchPanel(panel.get());
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Value), "high");
    // If a label repeated the level, a screen reader would announce it twice.
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        EXPECT_NE(label->text(), "high") << "a level is its lamp's, not a label of its own";
        EXPECT_NE(label->text(), "low");
    }
    bool faultNamed = false;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        faultNamed = faultNamed || QAccessible::queryAccessibleInterface(w)->text(
                                       QAccessible::Name) == "ADC fault";
    }
    EXPECT_TRUE(faultNamed);
}

}  // namespace
