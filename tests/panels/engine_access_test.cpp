// The controls from the keyboard and from assistive technology: the chooser chooses only when
// the operator confirms, an LED refuses every change, a switch toggles as a click does, a
// numeric takes a value only where the operator could type one, a panel is named by its title.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QTest>

#include "fixture_panels.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

// Drives the fixture panel's controls with key presses, a wheel event and Qt's accessibility
// interfaces, then checks that the widget, the value the program reads and the events recorded in
// g_seen agree. The three helpers fetch these for one control, so a test can tell an item that is
// merely shown from one that has been chosen. g_seen is shared and keeps growing, so a test that
// runs several cases clears it before each. Refusals are tested by asking for the change anyway
// and finding the old value still held.
class Access : public FixturePanelTest {
protected:
    // The status of the read is dropped. Starting from -99 keeps a read that wrote nothing apart
    // from the chooser's -1, which means nothing chosen. Only for controls that hold an int; the
    // volts are read into a double in their own test.
    int ValueOf(int control) const {
        int v = -99;
        GetCtrlVal(panel_, control, &v);
        return v;
    }
    // Counts value-changed records alone, so the commit that follows a change and any focus events
    // do not disturb the number.
    int ChangesOf(int control) const {
        return static_cast<int>(std::count(g_seen.begin(), g_seen.end(),
                                           Seen{panel_, control, EVENT_VAL_CHANGED}));
    }
    // Qt may return null for a widget without an accessible interface, so callers assert on the
    // result before using it.
    QAccessibleInterface* AccessOf(int control) const {
        return QAccessible::queryAccessibleInterface(ui_testing::ControlWidget(panel_, control));
    }
};

// What is shown and what is held are separate columns because moving through the items changes the
// first and leaves the second at -1.
struct ChooserCase {
    const char* name;
    std::vector<int> keys;   // Qt::Key values; a letter key types that letter
    int shown;               // index the chooser shows afterwards
    int value;               // value the program reads
    int changes;             // value-changed events
};

TEST_F(Access, TheChooserChoosesOnlyWhenTheOperatorConfirms) {
    // Down, Down, Return goes from nothing shown to item 0, then item 1, and only Return makes the
    // value 1 with one event. With three items, End shows index 2 and a further Down stays there.
    const ChooserCase kCases[] = {
        {"one Down shows the first item", {Qt::Key_Down}, 0, -1, 0},
        {"Down Down Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 0, -1, 0},
        {"End, then past the end", {Qt::Key_End, Qt::Key_Down}, 2, -1, 0},
        {"Home, then before the start", {Qt::Key_End, Qt::Key_Home, Qt::Key_Up}, 0, -1, 0},
        {"a typed letter finds an item", {Qt::Key_C}, 2, -1, 0},
        {"Return confirms the item shown", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 1, 1, 1},
        {"Return with nothing shown chooses nothing", {Qt::Key_Return}, -1, -1, 0},
        {"confirming the same item again is a choice", {Qt::Key_Down, Qt::Key_Return,
                                                         Qt::Key_Return}, 0, 0, 2},
    };
    ShowActive();
    auto* combo = static_cast<QComboBox*>(ui_testing::ControlWidget(panel_, FIX_CHOOSER));
    for (const ChooserCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing shown and nothing chosen, whatever the case before it left
        // behind.
        SetCtrlVal(panel_, FIX_CHOOSER, -1);
        g_seen.clear();
        combo->setFocus();
        for (int key : c.keys) {
            // Letters are sent as lower-case characters: Qt::Key_C lies 2 after Qt::Key_A, and 'a'
            // + 2 is 'c'.
            if (key >= Qt::Key_A && key <= Qt::Key_Z) {
                QTest::keyClick(combo, static_cast<char>('a' + key - Qt::Key_A));
            } else {
                QTest::keyClick(combo, static_cast<Qt::Key>(key));
            }
        }
        EXPECT_EQ(combo->currentIndex(), c.shown);
        EXPECT_EQ(ValueOf(FIX_CHOOSER), c.value);
        EXPECT_EQ(ChangesOf(FIX_CHOOSER), c.changes);
    }
}

TEST_F(Access, TheWheelDoesNotChoose) {
    ShowActive();
    QWidget* combo = ui_testing::ControlWidget(panel_, FIX_CHOOSER);
    // An angle delta of -120 is one notch downwards, which can move the current item of a plain
    // QComboBox. Here it must neither choose nor send an event.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(ValueOf(FIX_CHOOSER), -1);
    EXPECT_EQ(ChangesOf(FIX_CHOOSER), 0);
}

TEST_F(Access, InTheOpenListMovingShowsAndReturnOrSpaceChooses) {
    ShowActive();
    auto* combo = static_cast<QComboBox*>(ui_testing::ControlWidget(panel_, FIX_CHOOSER));
    for (Qt::Key confirm : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(confirm == Qt::Key_Return ? "Return" : "Space");
        SetCtrlVal(panel_, FIX_CHOOSER, -1);
        g_seen.clear();
        combo->setFocus();
        // Space has two roles here: on the closed chooser it opens the list, and in the open list
        // it confirms just as Return does.
        QTest::keyClick(combo, Qt::Key_Space);  // opens the list
        // While the list is open the keys go to its view, not to the combo box.
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(ChangesOf(FIX_CHOOSER), 0);
        QTest::keyClick(list, confirm);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(ValueOf(FIX_CHOOSER), combo->currentIndex());
        // Without this check the comparison above would also pass if both sides were still -1,
        // that is, if nothing had been chosen.
        EXPECT_GE(ValueOf(FIX_CHOOSER), 0);
        EXPECT_EQ(ChangesOf(FIX_CHOOSER), 1);
    }
}

TEST_F(Access, AnLedIsAReadOnlyIndicatorThatRefusesEveryChange) {
    QAccessibleInterface* a = AccessOf(FIX_LED);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Indicator);
    EXPECT_EQ(a->text(QAccessible::Name), "LAMP");
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_FALSE(a->state().focusable);
    // The action interface exists but offers no names, so the calls further down still have an
    // object to go through.
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(a->valueInterface(), nullptr);
    for (int lit : {0, 1, 0}) {
        SetCtrlVal(panel_, FIX_LED, lit);
        EXPECT_EQ(a->state().checked, lit != 0);
        EXPECT_EQ(a->text(QAccessible::Value), lit ? "on" : "off");
    }
    // Starting from a lit LED, a toggle that got through would show as 0.
    SetCtrlVal(panel_, FIX_LED, 1);
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ValueOf(FIX_LED), 1);
    EXPECT_TRUE(a->state().checked);
}

TEST_F(Access, ASwitchTogglesFromAssistiveTechnologyAsFromAClick) {
    QAccessibleInterface* a = AccessOf(FIX_SWITCH);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ValueOf(FIX_SWITCH), 1);
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Value), "on");
    EXPECT_EQ(ChangesOf(FIX_SWITCH), 1);
    // Dimming withdraws the action names. The toggle is then requested all the same, because a
    // client can ask for an action that is no longer listed.
    SetCtrlAttribute(panel_, FIX_SWITCH, ATTR_DIMMED, 1);
    EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ValueOf(FIX_SWITCH), 1) << "a dimmed switch takes no change";
}

TEST_F(Access, ANumericTakesAValueOnlyWhereTheOperatorCouldTypeOne) {
    QAccessibleInterface* a = AccessOf(FIX_VOLTS);
    ASSERT_NE(a, nullptr);
    QAccessibleValueInterface* value = a->valueInterface();
    ASSERT_NE(value, nullptr);
    // A value from assistive technology counts as typed: 1.23456 is held as 1.235, with the three
    // decimals shown. A value set by the program keeps its full precision instead.
    value->setCurrentValue(1.23456);
    double volts = 0;
    GetCtrlVal(panel_, FIX_VOLTS, &volts);
    EXPECT_EQ(volts, 1.235) << "rounded as shown";
    EXPECT_EQ(a->text(QAccessible::Value), "1.235");
    EXPECT_EQ(ChangesOf(FIX_VOLTS), 1);

    QWidget* w = ui_testing::ControlWidget(panel_, FIX_VOLTS);
    // Read-only must close both ways in, setting a value and stepping it. The change count stays
    // at 1, so a refusal sends no event either.
    w->setProperty("readOnly", true);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
    value->setCurrentValue(2.0);
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    GetCtrlVal(panel_, FIX_VOLTS, &volts);
    EXPECT_EQ(volts, 1.235);
    EXPECT_EQ(ChangesOf(FIX_VOLTS), 1);
}

TEST_F(Access, APanelIsNamedByItsTitleAsTheTitleChanges) {
    // The same interface is asked again after the title changes, so the name has to follow the
    // panel and not be fixed when the interface is first queried.
    QAccessibleInterface* a =
        QAccessible::queryAccessibleInterface(ui_testing::PanelWidget(panel_));
    ASSERT_NE(a, nullptr);
    char title[64] = {};
    GetPanelAttribute(panel_, ATTR_TITLE, title, sizeof title);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(title));
    SetPanelAttribute(panel_, ATTR_TITLE, "Using LPT2 (278h)");
    EXPECT_EQ(a->text(QAccessible::Name), "Using LPT2 (278h)");
}

}  // namespace
