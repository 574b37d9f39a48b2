// Events: value changed only from the operator, followed by a commit; focus of controls and
// panels; the close button; timer ticks; callbacks one at a time.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "fixture_panels.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

// Checks which events the program receives and in what order, by comparing the shared record
// g_seen with expected lists. Changes arrive by different routes: values set by the program must
// stay silent, while OperatorSetValue and real mouse and key input must be reported. The record
// mixes all controls, and the panel's own events carry control -1, so the helpers pick out one
// control and keep the order. The tests that run the event loop arrange for something to quit it
// beforehand, since RunUserInterface returns only then.
class Events : public FixturePanelTest {
protected:
    std::vector<Seen> Of(int control) const {
        std::vector<Seen> out;
        for (const Seen& s : g_seen) {
            if (s.control == control) out.push_back(s);
        }
        return out;
    }
    std::vector<int> EventsOf(int control) const {
        std::vector<int> out;
        for (const Seen& s : Of(control)) out.push_back(s.event);
        return out;
    }
    // The same without focus changes (a click also gives the focus).
    std::vector<int> ChangesOf(int control) const {
        // Dropping the focus events lets one expected list serve whether or not the input also
        // moved the focus.
        std::vector<int> out;
        for (int e : EventsOf(control)) {
            if (e != EVENT_GOT_FOCUS && e != EVENT_LOST_FOCUS) out.push_back(e);
        }
        return out;
    }
    // The order matters: the change comes first and the commit second.
    const std::vector<int> kChangeThenCommit{EVENT_VAL_CHANGED, EVENT_COMMIT};
};

TEST_F(Events, ProgramValuesSendNoEvents) {
    SetCtrlVal(panel_, FIX_COUNT, 7);
    SetCtrlVal(panel_, FIX_VOLTS, 1.5);
    SetCtrlVal(panel_, FIX_SWITCH, 1);
    SetCtrlVal(panel_, FIX_CHOOSER, 2);
    SetCtrlVal(panel_, FIX_OTHER, 3);
    // The maximum of 5 is put below the held 7. This must not be reported as a change either.
    SetCtrlAttribute(panel_, FIX_COUNT, ATTR_MAX_VALUE, 5);  // below the value
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Events, OperatorChangeSendsValueChangedThenCommit) {
    // Each entry is a closure because the value types differ, a double for the volts and an int
    // for the rest, and because the same entry is made twice.
    struct Entry {
        int control;
        std::function<bool()> enter;
    };
    const Entry kEntries[] = {
        {FIX_COUNT, [&] { return ui_testing::OperatorSetValue(panel_, FIX_COUNT, 7); }},
        {FIX_VOLTS, [&] { return ui_testing::OperatorSetValue(panel_, FIX_VOLTS, 1.5); }},
        {FIX_SWITCH, [&] { return ui_testing::OperatorSetValue(panel_, FIX_SWITCH, 1); }},
        {FIX_CHOOSER, [&] { return ui_testing::OperatorSetValue(panel_, FIX_CHOOSER, 2); }},
    };
    for (const Entry& e : kEntries) {
        SCOPED_TRACE("control " + std::to_string(e.control));
        g_seen.clear();
        ASSERT_TRUE(e.enter());
        EXPECT_EQ(EventsOf(e.control), kChangeThenCommit);
        EXPECT_EQ(Of(e.control).front().panel, panel_);
        g_seen.clear();
        // The second entry repeats the value. It is still accepted, but only the chooser reports
        // it, since confirming an item counts as a choice even when it is already chosen.
        ASSERT_TRUE(e.enter());
        if (e.control == FIX_CHOOSER) {
            EXPECT_EQ(EventsOf(e.control), kChangeThenCommit)
                << "choosing the shown item again is a choice";
        } else {
            EXPECT_TRUE(g_seen.empty()) << "the same value again is no change";
        }
    }
}

TEST_F(Events, RealClicksKeysAndTyping) {
    ShowActive();
    QWidget* sw = ui_testing::ControlWidget(panel_, FIX_SWITCH);
    QTest::mouseClick(sw, Qt::LeftButton);
    int v = 0;
    GetCtrlVal(panel_, FIX_SWITCH, &v);
    EXPECT_EQ(v, 1);
    // Set by the program, so it adds no events; the list below holds just the two pairs from the
    // click and the Space key.
    SetCtrlVal(panel_, FIX_SWITCH, 5);
    QTest::keyClick(sw, Qt::Key_Space);
    GetCtrlVal(panel_, FIX_SWITCH, &v);
    EXPECT_EQ(v, 0) << "a held 5 is on: the operator switches it off";
    EXPECT_EQ(ChangesOf(FIX_SWITCH),
              (std::vector<int>{EVENT_VAL_CHANGED, EVENT_COMMIT, EVENT_VAL_CHANGED, EVENT_COMMIT}));

    QWidget* count = ui_testing::ControlWidget(panel_, FIX_COUNT);
    count->setFocus();
    QTest::keyClick(count, Qt::Key_Up);
    GetCtrlVal(panel_, FIX_COUNT, &v);
    EXPECT_EQ(v, 1);
    // The digits are typed into the spin box's inner line edit, with its text selected first so
    // that 42 replaces the 1 and does not join it.
    auto* edit = count->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, "42");
    QTest::keyClick(count, Qt::Key_Return);
    GetCtrlVal(panel_, FIX_COUNT, &v);
    EXPECT_EQ(v, 42);
    edit->selectAll();
    QTest::keyClicks(edit, "420");  // beyond the maximum of 100: not taken
    QTest::keyClick(count, Qt::Key_Return);
    GetCtrlVal(panel_, FIX_COUNT, &v);
    EXPECT_EQ(v, 42);
    const std::vector<int> changes = ChangesOf(FIX_COUNT);
    // The two changes are the step from 0 to 1 and the typed 42; the refused 420 adds none.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), EVENT_VAL_CHANGED), 2);

    QWidget* chooser = ui_testing::ControlWidget(panel_, FIX_CHOOSER);
    chooser->setFocus();
    QTest::keyClick(chooser, Qt::Key_Down);
    GetCtrlVal(panel_, FIX_CHOOSER, &v);
    EXPECT_EQ(v, -1) << "moving to an item only shows it";
    QTest::keyClick(chooser, Qt::Key_Return);
    GetCtrlVal(panel_, FIX_CHOOSER, &v);
    EXPECT_EQ(v, 0);
    const std::vector<int> chosen = ChangesOf(FIX_CHOOSER);
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), EVENT_VAL_CHANGED), 1);
}

TEST_F(Events, FocusOfControlsAndPanel) {
    ShowActive();
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), Seen{panel_, -1, EVENT_GOT_FOCUS}),
              g_seen.end()) << "the panel's window became active";
    // The focus is put on the switch before the record is cleared, so the two moves that follow
    // start from a known place. For each move the control losing the focus reports before the one
    // gaining it.
    ui_testing::ControlWidget(panel_, FIX_SWITCH)->setFocus(Qt::TabFocusReason);
    g_seen.clear();
    ui_testing::ControlWidget(panel_, FIX_COUNT)->setFocus(Qt::TabFocusReason);
    ui_testing::ControlWidget(panel_, FIX_SWITCH)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{panel_, FIX_SWITCH, EVENT_LOST_FOCUS},
                                         {panel_, FIX_COUNT, EVENT_GOT_FOCUS},
                                         {panel_, FIX_COUNT, EVENT_LOST_FOCUS},
                                         {panel_, FIX_SWITCH, EVENT_GOT_FOCUS}}));
}

TEST_F(Events, FocusPassingThroughARoundedValueChangesNothing) {
    ShowActive();
    SetCtrlVal(panel_, FIX_VOLTS, 2.4993896484375);
    // The field shows 2.499 for the longer held value. If leaving it stored the text again, the
    // value would lose digits and a change would be sent, although nobody typed.
    ui_testing::ControlWidget(panel_, FIX_VOLTS)->setFocus(Qt::TabFocusReason);
    ui_testing::ControlWidget(panel_, FIX_COUNT)->setFocus(Qt::TabFocusReason);
    double v = 0;
    GetCtrlVal(panel_, FIX_VOLTS, &v);
    EXPECT_EQ(v, 2.4993896484375);
    EXPECT_EQ(EventsOf(FIX_VOLTS), (std::vector<int>{EVENT_GOT_FOCUS, EVENT_LOST_FOCUS}));
}

TEST_F(Events, CloseButtonSendsCloseAndClosesNothing) {
    ShowActive();
    // Showing the panel records focus events, which would spoil the exact comparison below.
    g_seen.clear();
    ASSERT_TRUE(ui_testing::PressCloseButton(panel_));
    // The button only tells the program; the panel stays visible and usable until the program
    // itself acts.
    EXPECT_EQ(g_seen, (std::vector<Seen>{{panel_, -1, EVENT_CLOSE}}));
    EXPECT_TRUE(ui_testing::PanelWidget(panel_)->isVisible());
    EXPECT_EQ(DisplayPanel(panel_), UI_OK) << "the panel is still there";
}

TEST_F(Events, EnabledTimerTicksIntoItsCallback) {
    bool watchdog = false;
    // If no tick comes, the loop is quit after five seconds with status 99, so the test fails and
    // does not hang.
    QTimer::singleShot(5000, [&] { watchdog = true; QuitUserInterface(99); });
    EXPECT_EQ(SetCtrlAttribute(panel_, FIX_TIMER, ATTR_ENABLED, 1), UI_OK);
    EXPECT_EQ(RunUserInterface(), 0) << "StopOnTick quits the loop on the first tick";
    EXPECT_FALSE(watchdog);
    // Exactly one tick is expected, because the callback quits the loop on the first.
    EXPECT_EQ(EventsOf(FIX_TIMER), (std::vector<int>{EVENT_TIMER_TICK}));
    SetCtrlAttribute(panel_, FIX_TIMER, ATTR_ENABLED, 0);
}

TEST_F(Events, DisabledTimerSendsNothing) {
    // The status 7 shows that it was this timer that ended the run.
    QTimer::singleShot(100, [] { QuitUserInterface(7); });
    EXPECT_EQ(RunUserInterface(), 7);
    EXPECT_TRUE(EventsOf(FIX_TIMER).empty());
    // The test hook delivers a tick even though the timer is disabled and the loop has ended,
    // which shows that the callback is connected. It returns false for a control that is not a
    // timer.
    EXPECT_TRUE(ui_testing::FireTimerTick(panel_, FIX_TIMER));
    EXPECT_EQ(EventsOf(FIX_TIMER), (std::vector<int>{EVENT_TIMER_TICK}));
    EXPECT_FALSE(ui_testing::FireTimerTick(panel_, FIX_COUNT));
}

TEST_F(Events, EventsRaisedInsideACallbackWaitUntilItReturns) {
    ASSERT_TRUE(ui_testing::OperatorSetValue(panel_, FIX_OTHER, 5));
    // For FIX_OTHER each event is recorded twice, the second time with 1000 added. The change to
    // FIX_COUNT comes only after that second record, so its callback does not run nested, but its
    // change and commit still go ahead of FIX_OTHER's own commit.
    EXPECT_EQ(g_seen, (std::vector<Seen>{{panel_, FIX_OTHER, EVENT_VAL_CHANGED},
                                         {panel_, FIX_OTHER, 1000 + EVENT_VAL_CHANGED},
                                         {panel_, FIX_COUNT, EVENT_VAL_CHANGED},
                                         {panel_, FIX_COUNT, EVENT_COMMIT},
                                         {panel_, FIX_OTHER, EVENT_COMMIT},
                                         {panel_, FIX_OTHER, 1000 + EVENT_COMMIT}}));
}

// Needs no panel, hence no fixture. The other tests call QuitUserInterface from callbacks while
// the loop runs; here no loop is running and the call reports that.
TEST(EventLoop, QuitOutsideTheLoopIsRefused) {
    EXPECT_EQ(QuitUserInterface(0), UI_ERR_NOT_RUNNING);
}

}  // namespace
