// The real panel files: every control number with its value type, the callbacks they bind,
// the operator panel's initial settings, accessible names and states, and a layout in which
// every control has room.
#include <QAccessible>
#include <QAbstractSpinBox>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include "app/pinwork.h"
#include "panel/controls.h"
#include "app_fixture.h"

namespace {

// The value type a control must accept when it is read. kTimer stands for a control that holds no
// value, so int, byte and double reads of it must all fail with UI_ERR_TYPE.
enum class Kind { kInt, kUInt8, kDouble, kTimer };

struct ControlDef {
    bool selection;    // else the operator panel
    int control;
    Kind kind;
    const char* accessibleName;
};

// Walked by both the type-and-name test and the layout test, so a control is checked there only if
// it has a row here. The names are compared exactly with what a screen reader is told.
const ControlDef kControls[] = {
    {true, SELECT_PORT, Kind::kInt, "Port"},
    {true, SELECT_LPT1_ADDR, Kind::kInt, "LPT1 address"},
    {true, SELECT_LPT2_ADDR, Kind::kInt, "LPT2 address"},
    {true, SELECT_LPT3_ADDR, Kind::kInt, "LPT3 address"},
    {false, OPERATOR_DATA, Kind::kUInt8, "Data value"},
    {false, OPERATOR_STATUS_SELECT, Kind::kInt, "SELECT"},
    {false, OPERATOR_STATUS_PAPER_END, Kind::kInt, "PAPER END"},
    {false, OPERATOR_STATUS_ACK, Kind::kInt, "ACK"},
    {false, OPERATOR_STATUS_BUSY, Kind::kInt, "BUSY"},
    {false, OPERATOR_CTRL_PIN_LEVELS, Kind::kInt, "Control pin levels"},
    {false, OPERATOR_STATUS_PIN_LEVELS, Kind::kInt, "Status pin levels"},
    {false, OPERATOR_CTRL_STROBE, Kind::kInt, "STROBE"},
    {false, OPERATOR_CTRL_AUTOFEED, Kind::kInt, "AUTOFEED"},
    {false, OPERATOR_CTRL_INIT, Kind::kInt, "INIT"},
    {false, OPERATOR_CTRL_SELECT_IN, Kind::kInt, "SELECT IN"},
    {false, OPERATOR_DAC, Kind::kDouble, "DAC set-point"},
    {false, OPERATOR_ADC, Kind::kDouble, "ADC reading"},
    {false, OPERATOR_MODE, Kind::kInt, "Mode"},
    {false, OPERATOR_TIMER, Kind::kTimer, "Operation timer"},
};

class RealPanels : public AppTest {
protected:
    // The base set-up comes first, then the panels are loaded afresh, so each test starts from the
    // files' own settings and not from what an earlier test left.
    void SetUp() override {
        AppTest::SetUp();
        LoadBothPanels();
    }
    int PanelOf(const ControlDef& c) const {
        return c.selection ? App.SelectionPanel : App.OperatorPanel;
    }
};

TEST_F(RealPanels, EveryControlHasItsNumberValueTypeAndAccessibleName) {
    for (const ControlDef& c : kControls) {
        SCOPED_TRACE(c.accessibleName);
        const int panel = PanelOf(c);
        int i = 0;
        std::uint8_t b = 0;
        double d = 0;
        // Each control is read into all three variable types, and the one that matches its kind
        // alone may succeed. OPERATOR_DATA, for example, must give UI_ERR_TYPE for the int, UI_OK
        // for the byte and UI_ERR_TYPE for the double.
        EXPECT_EQ(GetCtrlVal(panel, c.control, &i), c.kind == Kind::kInt ? UI_OK : UI_ERR_TYPE);
        EXPECT_EQ(GetCtrlVal(panel, c.control, &b), c.kind == Kind::kUInt8 ? UI_OK : UI_ERR_TYPE);
        EXPECT_EQ(GetCtrlVal(panel, c.control, &d), c.kind == Kind::kDouble ? UI_OK : UI_ERR_TYPE);
        QWidget* w = ui_testing::ControlWidget(panel, c.control);
        // A fatal check, because the next line uses the widget. It ends the whole test, so the
        // rows after it are not tried.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name),
                  QString::fromUtf8(c.accessibleName));
    }
    // The address displays take any address from 0 to 65535, shown in hexadecimal.
    SetCtrlVal(App.SelectionPanel, SELECT_LPT1_ADDR, 0xFFFF);
    // 0xFFFF is the largest 16-bit address. It must come back as 65535; a signed 16-bit value
    // would come back as -1.
    EXPECT_EQ(IntOf(App.SelectionPanel, SELECT_LPT1_ADDR), 0xFFFF);
    // The cast is not checked at run time, so the display has to be a spin box. text() includes
    // any prefix or suffix, which is why the closing h is part of the comparison.
    EXPECT_EQ(static_cast<QAbstractSpinBox*>(
                  ui_testing::ControlWidget(App.SelectionPanel, SELECT_LPT1_ADDR))->text(),
              "FFFFh");
}

TEST_F(RealPanels, OperatorPanelStartsInTheRegisterModeColumn) {
    EXPECT_EQ(IntOf(App.OperatorPanel, OPERATOR_MODE), 0);
    // Mode 0 uses neither converter, so both of their controls start dimmed; the mode switch test
    // below expects them to come alive.
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_DAC, ATTR_DIMMED), 1);
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_ADC, ATTR_DIMMED), 1);
    // All eight data lines are in use in this mode: eight bits give a maximum of 255, and a
    // padding of 8 makes the value 0 read as eight zeros.
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_DATA, ATTR_MAX_VALUE), 255);
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_DATA, ATTR_PADDING), 8);
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_TIMER, ATTR_ENABLED), 0) << "disabled in the file";
    // The choices for LPT1 to LPT3 are 0 to 2, so -1 matches none of them.
    EXPECT_EQ(IntOf(App.SelectionPanel, SELECT_PORT), -1) << "no port chosen at start";
    EXPECT_EQ(static_cast<QAbstractSpinBox*>(
                  ui_testing::ControlWidget(App.OperatorPanel, OPERATOR_DATA))->text(),
              "00000000");
}

TEST_F(RealPanels, ModeSwitchIsBoundToChangeMode) {
    // Sets the value as the operator would, which runs the bound callback; SetCtrlVal raises no
    // event. The changed attributes below therefore show that the panel file names the right
    // callback.
    ASSERT_TRUE(ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1));
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_DAC, ATTR_DIMMED), 0);
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_ADC, ATTR_DIMMED), 0);
    // Mode 1 leaves four data lines to the operator, so the maximum is 2^4 - 1 = 15 and the value
    // is padded to four digits.
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_DATA, ATTR_MAX_VALUE), 15);
    EXPECT_EQ(AttrOf(App.OperatorPanel, OPERATOR_DATA, ATTR_PADDING), 4);
    EXPECT_EQ(static_cast<QAbstractSpinBox*>(
                  ui_testing::ControlWidget(App.OperatorPanel, OPERATOR_DATA))->text(),
              "0000");
    // The DAC set-point takes values outside 0 to 2.5 V, so that the limit can be seen.
    EXPECT_TRUE(ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, 3.0));
    EXPECT_TRUE(ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, -1.0));
}

TEST_F(RealPanels, TimerIsBoundToRead) {
    // The port is installed directly, without a choice on the selection panel, so the three
    // register addresses have to be filled in by hand: the base, base + 1 for status and base + 2
    // for control.
    InstallPort(0x378, bench::OpenBenchPort(bench::TheBoard()));
    App.LptBase = 0x378;
    App.StatusPort = 0x379;
    App.ControlPort = 0x37A;
    SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, std::uint8_t{0xA5});
    // The timer is still disabled, as loaded, so the tick is fired by hand. Setting the control
    // raised no event, which leaves this tick as the way for 0xA5 to reach the board.
    ASSERT_TRUE(ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER));
    EXPECT_EQ(bench::TheBoard().ReadData(), 0xA5);
}

TEST_F(RealPanels, StatusLedTellsItsState) {
    QWidget* busy = ui_testing::ControlWidget(App.OperatorPanel, OPERATOR_STATUS_BUSY);
    // The interface is fetched once and read before and after the change, so it must report the
    // LED's present state and not a copy. Qt owns it; the test must not delete it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(busy);
    EXPECT_FALSE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Description), "off");
    SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_BUSY, 1);
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Description), "on");
}

TEST_F(RealPanels, EveryShownControlHasRoomInsideItsPanel) {
    DisplayPanel(App.OperatorPanel);
    for (const ControlDef& c : kControls) {
        if (c.kind == Kind::kTimer) {
            // The timer has a widget too, but it must stay hidden, and the size and position
            // checks below do not apply to it.
            EXPECT_FALSE(ui_testing::ControlWidget(PanelOf(c), c.control)->isVisible());
            continue;
        }
        SCOPED_TRACE(c.accessibleName);
        QWidget* root = ui_testing::PanelWidget(PanelOf(c));
        QWidget* w = ui_testing::ControlWidget(PanelOf(c), c.control);
        // A widget is visible only if its parents are shown as well. The selection panel's rows
        // therefore also need that panel to be on screen after loading.
        ASSERT_TRUE(w->isVisible());
        // The position is mapped to the panel's own coordinates, since a control may sit inside a
        // group box and its own x and y would then be relative to that box.
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        EXPECT_TRUE(root->rect().contains(r)) << "outside the window";
        // Below its minimum size hint a control's content would be cut off. A widget without a
        // hint reports -1 and passes.
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
    }
}

TEST_F(RealPanels, TheChoosersPlaceholderIsDrawnLikeNormalText) {
    QWidget* chooser = ui_testing::ControlWidget(App.SelectionPanel, SELECT_PORT);
    const QPalette p = chooser->palette();
    // Both groups are checked because a palette can hold another colour for a window without
    // focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(p.color(g, QPalette::PlaceholderText), p.color(g, QPalette::ButtonText));
    }
}

// Centres of the runs of dark pixels along the middle row band of `image` (the digits drawn
// in a field), skipping `inset` pixels of frame at each side.
std::vector<double> InkCentres(const QImage& image, int inset) {
    std::vector<double> centres;
    int start = -1;
    // Runs one column past the last usable one. The inner loop is skipped there, so ink stays
    // false and a run that reaches the right edge is still closed.
    for (int x = inset; x <= image.width() - inset; ++x) {
        bool ink = false;
        for (int y = inset; x < image.width() - inset && y < image.height() - inset; ++y) {
            // One pixel darker than mid-grey anywhere in the column is enough to make it ink.
            ink = ink || qGray(image.pixel(x, y)) < 128;
        }
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            // x is the first blank column, so the run ends at x - 1. A run over columns 10 to 13
            // closes at x = 14 and gives (10 + 14 - 1) / 2 = 11.5.
            centres.push_back((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return centres;
}

TEST_F(RealPanels, TheDataValuesDigitsLineUpWithTheirLineColumns) {
    DisplayPanel(App.OperatorPanel);
    QWidget* root = ui_testing::PanelWidget(App.OperatorPanel);
    QWidget* data = ui_testing::ControlWidget(App.OperatorPanel, OPERATOR_DATA);
    const struct {
        int mode;
        std::uint8_t value;
        int digits;   // shown, the rightmost columns
    } kCases[] = {{0, 0xA5, 8}, {0, 0xFF, 8}, {1, 0x0B, 4}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        // The mode goes first because it sets the range and the number of digits shown: 0x0B then
        // appears as 1011, not 00001011.
        ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, c.mode);
        SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, c.value);
        const std::vector<double> ink = InkCentres(data->grab().toImage(), 3);
        // Each digit must form one unbroken run. Digits that touch would merge and lower the
        // count, and the indexing below relies on the count being right.
        ASSERT_EQ(ink.size(), static_cast<std::size_t>(c.digits));
        for (int i = 0; i < c.digits; ++i) {
            // The leftmost digit is the highest bit: index 0 is D7 when eight digits are shown and
            // D3 when four are.
            const int bit = c.digits - 1 - i;
            auto* column = root->findChild<QWidget*>(QStringLiteral("lineD%1").arg(bit));
            ASSERT_NE(column, nullptr);
            // The ink was measured from the data field's left edge, so the column's centre is
            // moved to that origin. A column at x = 120, 20 wide, with the field at x = 100, gives
            // 120 - 100 + 10 = 30.
            const double columnCentre = column->mapTo(root, QPoint(0, 0)).x() -
                                        data->mapTo(root, QPoint(0, 0)).x() +
                                        column->width() / 2.0;
            EXPECT_NEAR(ink[static_cast<std::size_t>(i)], columnCentre, 3.0) << "D" << bit;
        }
    }
}

}  // namespace
