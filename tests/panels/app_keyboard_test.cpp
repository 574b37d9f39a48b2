// The whole program by keyboard alone, with key events sent to the real panels on the bench:
// choose a port, switch the mode, set the data value and the set-point, toggle every control
// line and both pin-level switches, and close.
#include <map>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "panel/controls.h"
#include "app_fixture.h"
#include "panel/operator.h"
#include "subprocess.h"

namespace {

// Drives the panels through whichever widget holds the keyboard focus, as an operator would, and
// checks both the controls and the bench board afterwards. A panel's window must be activated
// before keys are sent to it, because focus exists only in the active window. Control changes
// reach the board on a timer tick, so a tick stands between a key and a check of the board. Tab
// order is recorded by walking until focus returns to its start, and mnemonics are gathered from
// the widgets and matched against the help text.
class KeyboardPath : public AppTest {
protected:
    static void Activate(int panel) {
        QWidget* w = ui_testing::PanelWidget(panel);
        QApplication::setActiveWindow(w);
        // Activation is asynchronous, so the keys have to wait for it; otherwise there may be no
        // focus widget to receive them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // A key as the operator presses it: to whichever widget has the focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Focus is looked up afresh on each press, so a key goes where the previous one moved it.
        // With nothing focused, the window itself gets the key and its shortcuts still work.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            target = QApplication::activeWindow();
        }
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    static void Type(const char* text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        // Return commits the entry; until then the typed characters are just text in the field.
        Press(Qt::Key_Return);
    }
    static void Tick() { ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER); }
    static QWidget* Control(int panel, int control) {
        return ui_testing::ControlWidget(panel, control);
    }
    static std::vector<QWidget*> TabCycle() {
        std::vector<QWidget*> seen{QApplication::focusWidget()};
        // The bound ends the walk should Tab never come back to the first widget. A lone Tab stop
        // returns to itself at once and gives a list of one.
        for (int i = 0; i < 30; ++i) {
            Press(Qt::Key_Tab);
            if (QApplication::focusWidget() == seen.front()) break;
            seen.push_back(QApplication::focusWidget());
        }
        return seen;
    }
};

TEST_F(KeyboardPath, SelectionPanelStartsOnTheChooserAndSkipsTheAddresses) {
    LoadBothPanels();
    Activate(App.SelectionPanel);
    QWidget* chooser = Control(App.SelectionPanel, SELECT_PORT);
    EXPECT_EQ(QApplication::focusWidget(), chooser);
    EXPECT_EQ(TabCycle(), std::vector<QWidget*>{chooser}) << "the addresses are no Tab stops";
}

TEST_F(KeyboardPath, TabOrderOfTheOperatorPanelInEachMode) {
    LoadBothPanels();
    DisplayPanel(App.OperatorPanel);
    Activate(App.OperatorPanel);
    std::vector<QWidget*> order;
    for (int c : {OPERATOR_MODE, OPERATOR_DATA, OPERATOR_STATUS_PIN_LEVELS, OPERATOR_CTRL_STROBE,
                  OPERATOR_CTRL_AUTOFEED, OPERATOR_CTRL_INIT, OPERATOR_CTRL_SELECT_IN,
                  OPERATOR_CTRL_PIN_LEVELS}) {
        order.push_back(Control(App.OperatorPanel, c));
    }
    // The walk starts from the current focus, so it is put on the first expected widget. It also
    // ends there, which is why the Space below reaches the mode switch.
    Control(App.OperatorPanel, OPERATOR_MODE)->setFocus();
    EXPECT_EQ(TabCycle(), order) << "register mode: the dimmed set-point is skipped";
    Press(Qt::Key_Space);  // converter mode
    // Position 2 is just after the mode switch and the data value.
    order.insert(order.begin() + 2, Control(App.OperatorPanel, OPERATOR_DAC));
    EXPECT_EQ(TabCycle(), order) << "the ADC reading is read-only: no Tab stop";
}

TEST_F(KeyboardPath, FromStartUpToCloseWithoutAPointer) {
    LoadBothPanels();
    bench::Board& board = bench::TheBoard();
    Activate(App.SelectionPanel);

    // Browsing the chooser shows LPT1; Return chooses it.
    Press(Qt::Key_Down);
    EXPECT_FALSE(Visible(App.OperatorPanel));
    // Moving through the list must not open a port yet; the commitment comes with Return, which
    // swaps the two panels.
    Press(Qt::Key_Return);
    ASSERT_TRUE(Visible(App.OperatorPanel));
    EXPECT_FALSE(Visible(App.SelectionPanel));
    // The operator panel is a different window, so it needs activating before it can take keys.
    Activate(App.OperatorPanel);

    Press(Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(IntOf(App.OperatorPanel, OPERATOR_MODE), 1);
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_DAC, ATTR_DIMMED), 0) << "ChangeMode ran";

    Press(Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Control(App.OperatorPanel, OPERATOR_DATA));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);  // select all
    Type("0x0A");
    // The shortcut flips bit 0 alone: 0x0A becomes 0x0B.
    Press(Qt::Key_0, Qt::ControlModifier);  // D0 on
    std::uint8_t data = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_DATA, &data);
    EXPECT_EQ(data, 0x0B);

    Press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Control(App.OperatorPanel, OPERATOR_DAC));
    // Ten steps must land on exactly 1.0. Plainly adding 0.1 ten times in double gives
    // 0.9999999999999999, which the exact comparison below would reject.
    for (int i = 0; i < 10; ++i) Press(Qt::Key_Up);
    double setPoint = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_DAC, &setPoint);
    EXPECT_EQ(setPoint, 1.0);
    Tick();
    EXPECT_EQ(board.dacCode(), 1638) << "1.000 V shown is 1.0 sent";
    // The mask limits this check to the four lowest data lines.
    EXPECT_EQ(board.ReadData() & 0x0F, 0x0B);

    const struct {
        Qt::Key key;
        int control;
        std::uint8_t bit;
    } kLines[] = {{Qt::Key_S, OPERATOR_CTRL_STROBE, 0x01}, {Qt::Key_F, OPERATOR_CTRL_AUTOFEED, 0x02},
                  {Qt::Key_I, OPERATOR_CTRL_INIT, 0x04}, {Qt::Key_N, OPERATOR_CTRL_SELECT_IN, 0x08}};
    std::uint8_t control = 0;
    for (const auto& line : kLines) {
        SCOPED_TRACE(line.control);
        Press(line.key, Qt::AltModifier);
        EXPECT_EQ(IntOf(App.OperatorPanel, line.control), 1);
        EXPECT_EQ(QApplication::focusWidget(), Control(App.OperatorPanel, line.control));
        Tick();
        // Lines switched on earlier stay on, so the expected register grows 0x01, 0x03, 0x07,
        // 0x0F.
        control |= line.bit;
        EXPECT_EQ(board.ReadControl(), control);
    }
    Press(Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(IntOf(App.OperatorPanel, OPERATOR_CTRL_PIN_LEVELS), 1);
    Tick();
    // The exclusive-or leaves 0x04: as pin levels, bits 0, 1 and 3 are inverted and bit 2 (INIT)
    // is not.
    EXPECT_EQ(board.ReadControl(), 0x0F ^ 0x0B) << "all four as pin levels";
    Press(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(IntOf(App.OperatorPanel, OPERATOR_STATUS_PIN_LEVELS), 1);
    Press(Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(IntOf(App.OperatorPanel, OPERATOR_STATUS_PIN_LEVELS), 0) << "and back";

    // Ctrl+W closes the operator panel, which ends the program's event loop.
    QTimer::singleShot(0, [] { Press(Qt::Key_W, Qt::ControlModifier); });
    QTimer guard;  // ends the loop with another status if the close never arrives
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QuitUserInterface(1); });
    // Five seconds without a close end the loop with status 1, so the test fails rather than
    // hangs.
    guard.start(5000);
    EXPECT_EQ(RunUserInterface(), 0);
}

// The mnemonics of a panel window: from the switches' own text and the labels' buddies.
std::map<QWidget*, QKeySequence> MnemonicsOf(QWidget* root) {
    std::map<QWidget*, QKeySequence> out;
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (!button->shortcut().isEmpty()) out[button] = button->shortcut();
    }
    for (auto* label : root->findChildren<QLabel*>()) {
        // A label's "&" letter moves the focus to its buddy, so the key is filed under the buddy;
        // a label without one operates nothing and is left out.
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        if (label->buddy() != nullptr && !key.isEmpty()) out[label->buddy()] = key;
    }
    return out;
}

TEST_F(KeyboardPath, EveryOperableControlHasItsOwnMnemonicAndTheHelpListsIt) {
    LoadBothPanels();
    // The help comes from the built program in a process of its own; the offscreen platform lets
    // it run without a display.
    const ProcessResult help = RunProcess({PINWORK_EXE, "--help"}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(help.exitStatus, 0);
    const struct {
        int panel;
        std::vector<int> controls;
    } kPanels[] = {
        {App.SelectionPanel, {SELECT_PORT}},
        {App.OperatorPanel, {OPERATOR_MODE, OPERATOR_DATA, OPERATOR_DAC, OPERATOR_CTRL_STROBE,
                             OPERATOR_CTRL_AUTOFEED, OPERATOR_CTRL_INIT, OPERATOR_CTRL_SELECT_IN,
                             OPERATOR_STATUS_PIN_LEVELS, OPERATOR_CTRL_PIN_LEVELS}},
    };
    for (const auto& p : kPanels) {
        const auto mnemonics = MnemonicsOf(ui_testing::PanelWidget(p.panel));
        // Begun anew for each panel: the panels are separate windows, so a letter may serve in
        // both but only once within either.
        std::set<QString> keys;
        for (int control : p.controls) {
            QWidget* w = Control(p.panel, control);
            SCOPED_TRACE(w->accessibleName().toStdString());
            const auto it = mnemonics.find(w);
            // Fatal, because the iterator is dereferenced right after.
            ASSERT_NE(it, mnemonics.end()) << "no mnemonic";
            const QString key = it->second.toString();  // "Alt+M"
            EXPECT_TRUE(keys.insert(key).second) << key.toStdString() << " given twice";
            EXPECT_NE(help.out.find(key.toStdString()), std::string::npos)
                << key.toStdString() << " is not in --help";
        }
    }
}

}  // namespace
