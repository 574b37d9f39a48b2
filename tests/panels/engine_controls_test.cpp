// Control values and attributes: one value type per control, refused otherwise; the
// attributes each kind of control has; what the numerics, the chooser, the switch and the LED
// show and tell assistive technology.
#include <gtest/gtest.h>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "fixture_panels.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

// Checks what the value and attribute calls accept for each kind of control, and what the widget
// then shows. Most tests set something as the program would, read it back through the same API and
// compare it with the widget's text, index or accessible state. Both sides are needed because the
// held value and the shown one may differ: a real is rounded on screen, a chooser can hold an
// index with no item, and a number can lie above its maximum. kNone stands for a control that
// holds no value, such as the timer. The hexadecimal test builds its own panel and therefore
// resets the engine itself.
enum class Kind { kInt, kUInt8, kDouble, kNone };

// The type of the argument selects the SetCtrlVal overload. It writes 1 while the test has stored
// 2, so a write that should have been refused can be noticed.
int SetAs(Kind kind, int panel, int control) {
    switch (kind) {
    case Kind::kInt: return SetCtrlVal(panel, control, 1);
    case Kind::kUInt8: return SetCtrlVal(panel, control, std::uint8_t{1});
    default: return SetCtrlVal(panel, control, 1.0);
    }
}

// Reads as `kind` into a variable holding a marker; the marker must survive a refusal.
int GetAs(Kind kind, int panel, int control, bool* untouched) {
    // Only the variable of the requested type is handed over, but all three are compared
    // afterwards. The marker 77 differs from the stored 2, so a read that succeeds is sure to
    // clear the untouched flag.
    int i = 77;
    std::uint8_t b = 77;
    double d = 77.0;
    int status = 0;
    switch (kind) {
    case Kind::kInt: status = GetCtrlVal(panel, control, &i); break;
    case Kind::kUInt8: status = GetCtrlVal(panel, control, &b); break;
    default: status = GetCtrlVal(panel, control, &d); break;
    }
    *untouched = i == 77 && b == 77 && d == 77.0;
    return status;
}

// Pairs a control with the one value type it accepts.
struct Typed {
    int control;
    Kind kind;
};

class ControlValues : public FixturePanelTest {};

TEST_F(ControlValues, EachControlTakesOnlyItsOwnValueType) {
    // The timer's kNone equals none of the three kinds tried below, so every read and write of it
    // is expected to fail with UI_ERR_TYPE.
    const Typed kControls[] = {{FIX_COUNT, Kind::kInt},     {FIX_BYTE, Kind::kUInt8},
                               {FIX_VOLTS, Kind::kDouble},  {FIX_SWITCH, Kind::kInt},
                               {FIX_LED, Kind::kInt},       {FIX_CHOOSER, Kind::kInt},
                               {FIX_TIMER, Kind::kNone}};
    for (const Typed& c : kControls) {
        SCOPED_TRACE("control " + std::to_string(c.control));
        // A known value first, in the right type, to see that a refusal leaves it alone.
        int status = UI_OK;
        if (c.kind == Kind::kInt) {
            status = SetCtrlVal(panel_, c.control, 2);
        } else if (c.kind == Kind::kUInt8) {
            status = SetCtrlVal(panel_, c.control, std::uint8_t{2});
        } else if (c.kind == Kind::kDouble) {
            status = SetCtrlVal(panel_, c.control, 2.0);
        }
        // For the timer none of the branches above ran and status is still UI_OK, so the check
        // passes there as well.
        ASSERT_EQ(status, UI_OK);
        for (Kind k : {Kind::kInt, Kind::kUInt8, Kind::kDouble}) {
            bool untouched = false;
            // The matching type is only read, not written, which leaves the 2 in place for the
            // check after the loop.
            if (k == c.kind) {
                EXPECT_EQ(GetAs(k, panel_, c.control, &untouched), UI_OK);
                EXPECT_FALSE(untouched);
                continue;
            }
            EXPECT_EQ(SetAs(k, panel_, c.control), UI_ERR_TYPE);
            EXPECT_EQ(GetAs(k, panel_, c.control, &untouched), UI_ERR_TYPE);
            EXPECT_TRUE(untouched) << "a refused read wrote the variable";
        }
        // Only the int controls are read again for the value itself; the others are covered by the
        // status codes.
        if (c.kind == Kind::kInt) {
            int v = 0;
            GetCtrlVal(panel_, c.control, &v);
            EXPECT_EQ(v, 2) << "a refused write changed the value";
        }
    }
    EXPECT_TRUE(g_seen.empty()) << "values set by the program send no events";
}

TEST_F(ControlValues, UnknownPanelOrControl) {
    int v = 0;
    // Each call gets one thing wrong, the panel or the control, so the status returned tells which
    // of the two was not found.
    EXPECT_EQ(GetCtrlVal(panel_ + 100, FIX_COUNT, &v), UI_ERR_BAD_PANEL);
    EXPECT_EQ(SetCtrlVal(panel_, 99, 1), UI_ERR_BAD_CONTROL);
    EXPECT_EQ(SetCtrlAttribute(panel_, 99, ATTR_DIMMED, 1), UI_ERR_BAD_CONTROL);
    EXPECT_EQ(SetPanelAttribute(panel_ + 100, ATTR_TITLE, "x"), UI_ERR_BAD_PANEL);
}

// One attribute set on one control, with the status expected from the call.
struct AttributeCase {
    int control;
    int attribute;
    int value;
    int status;
};

TEST_F(ControlValues, AttributesByKindOfControl) {
    // The rows run in order on one panel and their settings stay, which is why the switch is still
    // dimmed after the loop. A byte numeric refuses a maximum of 256 because its type ends at 255,
    // and a padding of -2 is refused for being negative.
    const AttributeCase kCases[] = {
        {FIX_COUNT, ATTR_DIMMED, 1, UI_OK},          {FIX_COUNT, ATTR_MAX_VALUE, 50, UI_OK},
        {FIX_COUNT, ATTR_PADDING, 4, UI_OK},         {FIX_COUNT, ATTR_ENABLED, 1, UI_ERR_ATTRIBUTE},
        {FIX_COUNT, ATTR_TITLE, 1, UI_ERR_ATTRIBUTE}, {FIX_COUNT, 12345, 1, UI_ERR_ATTRIBUTE},
        {FIX_COUNT, -1, 1, UI_ERR_ATTRIBUTE},        {FIX_COUNT, ATTR_PADDING, -2, UI_ERR_ATTRIBUTE},
        {FIX_BYTE, ATTR_MAX_VALUE, 15, UI_OK},       {FIX_BYTE, ATTR_MAX_VALUE, 256, UI_ERR_ATTRIBUTE},
        {FIX_VOLTS, ATTR_DIMMED, 1, UI_OK},          {FIX_VOLTS, ATTR_MAX_VALUE, 5, UI_OK},
        {FIX_VOLTS, ATTR_PADDING, 3, UI_ERR_ATTRIBUTE},
        {FIX_SWITCH, ATTR_DIMMED, 1, UI_OK},         {FIX_SWITCH, ATTR_MAX_VALUE, 1, UI_ERR_ATTRIBUTE},
        {FIX_LED, ATTR_DIMMED, 1, UI_OK},            {FIX_LED, ATTR_ENABLED, 1, UI_ERR_ATTRIBUTE},
        {FIX_CHOOSER, ATTR_DIMMED, 1, UI_OK},        {FIX_CHOOSER, ATTR_PADDING, 2, UI_ERR_ATTRIBUTE},
        {FIX_TIMER, ATTR_ENABLED, 1, UI_OK},         {FIX_TIMER, ATTR_DIMMED, 1, UI_ERR_ATTRIBUTE},
        {FIX_TIMER, ATTR_MAX_VALUE, 1, UI_ERR_ATTRIBUTE},
    };
    for (const AttributeCase& c : kCases) {
        SCOPED_TRACE("control " + std::to_string(c.control) + " attribute " +
                     std::to_string(c.attribute) + " value " + std::to_string(c.value));
        EXPECT_EQ(SetCtrlAttribute(panel_, c.control, c.attribute, c.value), c.status);
        int back = -99;
        if (c.status == UI_OK) {
            EXPECT_EQ(GetCtrlAttribute(panel_, c.control, c.attribute, &back), UI_OK);
            EXPECT_EQ(back, c.value);
        } else if (c.value >= 0 && c.value != 256) {
            // A refused row is also read back, but only where the control lacks the attribute. In
            // the rows with -2 and 256 the attribute exists and just the value is bad, so reading
            // it would succeed.
            EXPECT_EQ(GetCtrlAttribute(panel_, c.control, c.attribute, &back), UI_ERR_ATTRIBUTE);
        }
    }
    // Dimmed controls are disabled widgets; undimming enables them again.
    EXPECT_FALSE(ui_testing::ControlWidget(panel_, FIX_SWITCH)->isEnabled());
    // The operator's route is refused on a dimmed control, whereas SetCtrlAttribute still works on
    // it and can undim it.
    EXPECT_FALSE(ui_testing::OperatorSetValue(panel_, FIX_SWITCH, 1)) << "dimmed takes no input";
    SetCtrlAttribute(panel_, FIX_SWITCH, ATTR_DIMMED, 0);
    EXPECT_TRUE(ui_testing::ControlWidget(panel_, FIX_SWITCH)->isEnabled());
}

TEST_F(ControlValues, PanelTitle) {
    EXPECT_EQ(SetPanelAttribute(panel_, ATTR_TITLE, "Using LPT3 (d000h)"), UI_OK);
    EXPECT_EQ(ui_testing::PanelWidget(panel_)->windowTitle(), "Using LPT3 (d000h)");
    char title[100];
    EXPECT_EQ(GetPanelAttribute(panel_, ATTR_TITLE, title, sizeof title), UI_OK);
    EXPECT_STREQ(title, "Using LPT3 (d000h)");
    // Six bytes hold five characters and the terminator, so the title is cut to "Using". The
    // buffer is filled with a terminated string even though the status reports truncation.
    char small[6];
    EXPECT_EQ(GetPanelAttribute(panel_, ATTR_TITLE, small, sizeof small), UI_ERR_TRUNCATED);
    EXPECT_STREQ(small, "Using");
    // ATTR_DIMMED is a valid attribute for controls, but a panel refuses it just as it refuses an
    // unknown number.
    EXPECT_EQ(SetPanelAttribute(panel_, ATTR_DIMMED, "1"), UI_ERR_ATTRIBUTE);
    EXPECT_EQ(SetPanelAttribute(panel_, 9999, "x"), UI_ERR_ATTRIBUTE);
    EXPECT_EQ(GetPanelAttribute(panel_, ATTR_MAX_VALUE, title, sizeof title), UI_ERR_ATTRIBUTE);
}

// The cast is unchecked, so this is only for numeric controls, whose widgets are spin boxes. The
// text includes any suffix, as in "D000h".
QString Shown(int panel, int control) {
    return static_cast<QAbstractSpinBox*>(ui_testing::ControlWidget(panel, control))->text();
}

TEST_F(ControlValues, BinaryNumericPadsToItsDigitCount) {
    // 5 is 101 in binary and is filled with zeros to eight digits; with a padding of 4 it becomes
    // 0101. Padding is a least width, so 0xA5 keeps all eight of its digits.
    SetCtrlVal(panel_, FIX_BYTE, std::uint8_t{5});
    EXPECT_EQ(Shown(panel_, FIX_BYTE), "00000101");
    SetCtrlAttribute(panel_, FIX_BYTE, ATTR_PADDING, 4);
    EXPECT_EQ(Shown(panel_, FIX_BYTE), "0101");
    SetCtrlVal(panel_, FIX_BYTE, std::uint8_t{0xA5});
    EXPECT_EQ(Shown(panel_, FIX_BYTE), "10100101") << "more digits than the padding: all shown";
}

TEST_F(ControlValues, MaximumBoundsTheOperatorButNotTheHeldValue) {
    SetCtrlVal(panel_, FIX_BYTE, std::uint8_t{200});
    // The held 200 is now above the maximum of 15. It stays, but the operator is bound by the new
    // limit: 20 is refused and 9 is taken.
    SetCtrlAttribute(panel_, FIX_BYTE, ATTR_MAX_VALUE, 15);
    std::uint8_t v = 0;
    GetCtrlVal(panel_, FIX_BYTE, &v);
    EXPECT_EQ(v, 200) << "lowering the maximum does not change the value";
    EXPECT_FALSE(ui_testing::OperatorSetValue(panel_, FIX_BYTE, std::uint8_t{20}));
    EXPECT_TRUE(ui_testing::OperatorSetValue(panel_, FIX_BYTE, std::uint8_t{9}));
    // Raising the maximum again does not bring the 200 back, since the operator's 9 has replaced
    // it.
    SetCtrlAttribute(panel_, FIX_BYTE, ATTR_MAX_VALUE, 255);
    GetCtrlVal(panel_, FIX_BYTE, &v);
    EXPECT_EQ(v, 9);
    // The program's own value outside the range is held as set.
    SetCtrlVal(panel_, FIX_COUNT, 500);
    int count = 0;
    GetCtrlVal(panel_, FIX_COUNT, &count);
    EXPECT_EQ(count, 500);
}

TEST_F(ControlValues, RealNumericHoldsTheExactValueAndShowsItRounded) {
    // This number is a whole multiple of 1/8192, so a double holds it exactly and the comparison
    // below can be exact. On screen it is rounded to three decimals, 2.499.
    SetCtrlVal(panel_, FIX_VOLTS, 2.4993896484375);
    double v = 0;
    GetCtrlVal(panel_, FIX_VOLTS, &v);
    EXPECT_EQ(v, 2.4993896484375);
    EXPECT_EQ(Shown(panel_, FIX_VOLTS), "2.499");
    SetCtrlVal(panel_, FIX_VOLTS, -1.0);
    EXPECT_EQ(Shown(panel_, FIX_VOLTS), "-1.000");
}

TEST(HexNumeric, ShowsUpperCaseDigitsWithSuffix) {
    QTemporaryDir dir;
    // The panel is written to a temporary directory with a single numeric, control 3, shown in
    // base 16 with the suffix h. The search directory has to be set before LoadPanel, which is
    // given only the file name.
    WriteFile(dir, "Hex.uir",
              PanelXml("<item><widget class=\"PwNumeric\" name=\"addr\">"
                       "<property name=\"controlId\" stdset=\"0\"><number>3</number></property>"
                       "<property name=\"displayIntegerBase\"><number>16</number></property>"
                       "<property name=\"maximum\"><number>65535</number></property>"
                       "<property name=\"suffix\"><string>h</string></property>"
                       "</widget></item>"));
    ui_testing::SetPanelSearchDirs({dir.path().toStdString()});
    const int panel = LoadPanel(0, "Hex.uir", 1);
    ASSERT_GT(panel, 0);
    SetCtrlVal(panel, 3, 0xD000);
    EXPECT_EQ(Shown(panel, 3), "D000h");
    // 0x378 has three digits and gets no leading zero, so the text is "378h" and not "0378h".
    SetCtrlVal(panel, 3, 0x378);
    EXPECT_EQ(Shown(panel, 3), "378h");
    ui_testing::ResetEngine();
}

TEST_F(ControlValues, ChooserHoldsValuesThatNameNoItem) {
    auto* combo = static_cast<QComboBox*>(ui_testing::ControlWidget(panel_, FIX_CHOOSER));
    int v = 0;
    GetCtrlVal(panel_, FIX_CHOOSER, &v);
    EXPECT_EQ(v, -1) << "nothing chosen at load";
    EXPECT_EQ(combo->currentIndex(), -1);
    // The items are 0 to 2, so 3 is one past the end and -1 means none; both are held as given
    // while the combo box shows nothing. Only 1 names an item and moves the index.
    for (int value : {3, -1, 1}) {
        SetCtrlVal(panel_, FIX_CHOOSER, value);
        GetCtrlVal(panel_, FIX_CHOOSER, &v);
        EXPECT_EQ(v, value);
        EXPECT_EQ(combo->currentIndex(), value == 1 ? 1 : -1);
    }
    // The operator can choose only what is in the list, unlike the program, which could store 3
    // above.
    EXPECT_FALSE(ui_testing::OperatorSetValue(panel_, FIX_CHOOSER, 3)) << "no such item";
    EXPECT_TRUE(g_seen.empty());
}

// The interface is used without a null check, so the widget must have one.
QAccessible::State StateOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state(); }

TEST_F(ControlValues, SwitchHoldsAnyIntAndShowsNonZeroAsOn) {
    QWidget* sw = ui_testing::ControlWidget(panel_, FIX_SWITCH);
    // Any non-zero value shows as on, yet the 5 is read back as 5 and is not reduced to 1.
    SetCtrlVal(panel_, FIX_SWITCH, 5);
    int v = 0;
    GetCtrlVal(panel_, FIX_SWITCH, &v);
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(StateOf(sw).checked);
    EXPECT_EQ(sw->accessibleDescription(), "on");
    SetCtrlVal(panel_, FIX_SWITCH, 0);
    EXPECT_FALSE(StateOf(sw).checked);
    EXPECT_EQ(sw->accessibleDescription(), "off");
}

TEST_F(ControlValues, LedTellsAssistiveTechnologyItsState) {
    QWidget* led = ui_testing::ControlWidget(panel_, FIX_LED);
    // One interface serves for the whole test, so its state and description must follow each
    // SetCtrlVal.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(led);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "LAMP");
    EXPECT_TRUE(a->state().checkable);
    EXPECT_FALSE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Description), "off");
    SetCtrlVal(panel_, FIX_LED, 1);
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Description), "on");
    SetCtrlVal(panel_, FIX_LED, 0);
    EXPECT_FALSE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Description), "off");
}

TEST_F(ControlValues, LedTakesNoInput) {
    ShowActive();
    QWidget* led = ui_testing::ControlWidget(panel_, FIX_LED);
    // The click lands 8 pixels from the left edge at half height, inside the widget. The panel is
    // active, so the input would count if the LED took any.
    QTest::mouseClick(led, Qt::LeftButton, {}, QPoint(8, led->height() / 2));
    QTest::keyClick(led, Qt::Key_Space);
    int v = -1;
    GetCtrlVal(panel_, FIX_LED, &v);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(ui_testing::OperatorSetValue(panel_, FIX_LED, 1));
    // Looks only for the LED's own records, because activating the panel can record events of its
    // own. Focus events count too, so the click must not give the LED the focus.
    EXPECT_TRUE(std::none_of(g_seen.begin(), g_seen.end(),
                             [](const Seen& s) { return s.control == FIX_LED; }));
}

}  // namespace
