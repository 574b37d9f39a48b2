// The operator panel at work: timer ticks applied to the port through the real panel file,
// on the bench or on a scripted fake port, and the mode switch.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <memory>
#include <vector>

#include "app/state.h"
#include "bench/bench.h"
#include "panel/controls.h"
#include "panel/operator.h"
#include "platform/io.h"
#include "platform/ui.h"
#include "support/recording_port.h"

using pinwork_test::Access;
using pinwork_test::PortLog;
using pinwork_test::UseRecordingPort;

namespace {

// Makes the application on the first call and returns the same one afterwards. QApplication keeps
// a reference to argc and uses argv for as long as it lives, so both are static. The object is
// never deleted, which keeps its destruction out of the order in which statics end.
QApplication* EnsureApplication() {
    static int argc = 1;
    static char name[] = "operator_panel_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// The suite shares one loaded panel and one bench board, so state would carry over from test to
// test if SetUp did not put both back. A test then picks its port with UseBench or UseFakeStatus,
// sets controls and calls Tick, which runs the callback directly.
class OperatorPanel : public ::testing::Test {
protected:
    // The application must exist before the panel is loaded, as Qt allows no widget without it. A
    // failed load is not reported here but by the check in SetUp, for each test.
    static void SetUpTestSuite() {
        EnsureApplication();
        panel_ = LoadPanel(0, "Pinwork.uir", 1);
    }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no test works with a bad
        // handle.
        ASSERT_GT(panel_, 0) << "Pinwork.uir must load from beside the test executable";
        board().Reset();
        SetRegisterPanel();
    }

    // Runs after each test, also after the mode switch test, which opens no port.
    void TearDown() override { ClosePort(); }

    static bench::Board& board() { return bench::TheBoard(); }

    // The bench port behind a recording port.
    std::shared_ptr<PortLog> UseBench() {
        auto log = UseRecordingPort(bench::OpenBenchPort(board()));
        // Set after the port is chosen, because choosing one starts the state in App afresh and a
        // handle stored earlier would be lost.
        App.OperatorPanel = panel_;
        return log;
    }
    // A fake port whose status register always reads `status`.
    std::shared_ptr<PortLog> UseFakeStatus(std::uint8_t status) {
        auto log = UseRecordingPort();
        // The script of answers is empty, so the given value already answers the first read.
        log->ScriptStatus({}, status);
        App.OperatorPanel = panel_;
        return log;
    }

    // Puts back the inputs a test may have changed. The ADC reading and the indicators are left as
    // they are, so a test has to tick or set them before it relies on them. It returns void
    // because the ASSERT macros need that.
    void SetRegisterPanel() {
        for (int c : {OPERATOR_MODE, OPERATOR_CTRL_PIN_LEVELS, OPERATOR_STATUS_PIN_LEVELS,
                      OPERATOR_CTRL_STROBE, OPERATOR_CTRL_AUTOFEED, OPERATOR_CTRL_INIT,
                      OPERATOR_CTRL_SELECT_IN}) {
            ASSERT_EQ(SetCtrlVal(panel_, c, 0), UI_OK) << "control " << c;
        }
        ASSERT_EQ(SetCtrlVal(panel_, OPERATOR_DATA, std::uint8_t{0}), UI_OK);
        ASSERT_EQ(SetCtrlVal(panel_, OPERATOR_DAC, 0.0), UI_OK);
    }

    // Calls the timer's callback as the panel would, without an event loop or real time passing,
    // so one call is exactly one tick.
    static int Tick() { return Read(panel_, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0); }

    static int Int(int control) {
        // Not a value the tests expect, so a read that fails without storing anything shows up in
        // the comparison as well.
        int v = -99;
        EXPECT_EQ(GetCtrlVal(panel_, control, &v), UI_OK);
        return v;
    }
    static double Double(int control) {
        double v = -99;
        EXPECT_EQ(GetCtrlVal(panel_, control, &v), UI_OK);
        return v;
    }
    static int Attribute(int control, int attribute) {
        int v = -99;
        EXPECT_EQ(GetCtrlAttribute(panel_, control, attribute, &v), UI_OK);
        return v;
    }
    // In the order BUSY, ACK, PAPER END, SELECT, which the expected lists in the tests follow.
    std::vector<int> Leds() {
        return {Int(OPERATOR_STATUS_BUSY), Int(OPERATOR_STATUS_ACK),
                Int(OPERATOR_STATUS_PAPER_END), Int(OPERATOR_STATUS_SELECT)};
    }

    static int panel_;
};

// Zero counts as not loaded in SetUp's check.
int OperatorPanel::panel_ = 0;

TEST_F(OperatorPanel, RegisterModeWritesTheWholeDataByteOnEveryTickAndLeavesTheConverters) {
    auto log = UseBench();
    // A converter-mode tick first, so the ADC reading has a value to keep.
    board().SetAdcInputVolts(1.0);
    SetCtrlVal(panel_, OPERATOR_MODE, 1);
    Tick();
    const double reading = Double(OPERATOR_ADC);
    // One code is worth 2.5 V / 4096. 1.0 V lies at 1638.4 codes and is cut to 1638, which reads
    // back as 0.999755859375 V.
    ASSERT_DOUBLE_EQ(reading, 0.999755859375);
    // Taken after the converter tick, which writes the DAC too, so that only later frames count
    // against register mode.
    const int dacFrames = board().dacLatchCount();

    SetCtrlVal(panel_, OPERATOR_MODE, 0);
    SetCtrlVal(panel_, OPERATOR_DATA, std::uint8_t{0xA5});
    SetCtrlVal(panel_, OPERATOR_DAC, 2.0);
    // The second tick shows that the byte is written again although it has not changed.
    for (int tick = 0; tick < 2; ++tick) {
        log->Clear();
        EXPECT_EQ(Tick(), 0);
        // Exactly these three, in this order: data, status, control. A converter access would add
        // more.
        ASSERT_EQ(log->accesses.size(), 3u);
        EXPECT_EQ(log->accesses[0], (pinwork_test::PortAccess{Access::kWriteData, 0xA5}));
        EXPECT_EQ(log->accesses[1].kind, Access::kReadStatus);
        EXPECT_EQ(log->accesses[2].kind, Access::kWriteControl);
        EXPECT_EQ(App.DataShadow, 0xA5);
    }
    EXPECT_DOUBLE_EQ(Double(OPERATOR_ADC), reading);
    EXPECT_DOUBLE_EQ(Double(OPERATOR_DAC), 2.0);
    EXPECT_EQ(board().dacLatchCount(), dacFrames) << "the DAC was written in register mode";
}

TEST_F(OperatorPanel, ConverterModeReadsTheAdcSetsTheDacAndKeepsTheLowDataBits) {
    // Any non-zero mode counts as converter mode, so 2 and -1 must act just like 1.
    for (int mode : {1, 2, -1}) {
        SCOPED_TRACE(mode);
        // SetUp ran once for the three passes, so the DAC code left by the last pass has to be
        // cleared here.
        board().Reset();
        auto log = UseBench();
        board().SetAdcInputVolts(2.0);
        SetCtrlVal(panel_, OPERATOR_MODE, mode);
        SetCtrlVal(panel_, OPERATOR_DATA, std::uint8_t{0x3A});
        SetCtrlVal(panel_, OPERATOR_DAC, 3.0);
        EXPECT_EQ(Tick(), 0);

        for (std::uint8_t byte : log->DataWrites()) {
            ASSERT_EQ(byte & 0x0F, 0x0A) << "data lines 0 to 3 changed during bus traffic";
        }
        // The low half, A, comes from the panel's 0x3A; the high half, 9, is the idle bus and
        // replaces the panel's 3.
        EXPECT_EQ(log->DataWrites().front(), 0x9A) << "bus idle with the low four data bits";
        EXPECT_DOUBLE_EQ(Double(OPERATOR_ADC), 1.99951171875);  // code 3276
        // 3.0 V would need code 4915, above the 4095 that 12 bits can hold.
        EXPECT_EQ(board().dacCode(), 4095) << "3.0 V is limited to full scale";
        EXPECT_DOUBLE_EQ(Double(OPERATOR_DAC), 3.0) << "the set-point is not written back";
        // The whole tick as the port sees it: bus idle, the ADC read (select, ready polls,
        // 13 clock pulses with 12 samples, deselect), the DAC frame, status, control.
        const int polls = log->Count(Access::kReadStatus) - 12 - 1;
        // The number of ready polls is taken from the log and not fixed: the status reads less 12
        // samples and the one at the end of the tick. It must be checked before use, since a
        // negative count would turn into a huge one in the insert below.
        ASSERT_GE(polls, 1);
        std::vector<Access> expected = {Access::kWriteData, Access::kWriteData, Access::kWriteData};
        expected.insert(expected.end(), polls, Access::kReadStatus);
        // The first of the 13 clock pulses, the one without a sample.
        expected.insert(expected.end(), {Access::kWriteData, Access::kWriteData});
        // Each further pulse reads the status between its two writes, which is where the data bit
        // is sampled.
        for (int bit = 0; bit < 12; ++bit) {
            expected.insert(expected.end(),
                            {Access::kWriteData, Access::kReadStatus, Access::kWriteData});
        }
        // One write to deselect the ADC, then 40 for the DAC frame.
        expected.insert(expected.end(), 1 + 40, Access::kWriteData);
        expected.insert(expected.end(), {Access::kReadStatus, Access::kWriteControl});
        std::vector<Access> seen;
        for (const auto& a : log->accesses) seen.push_back(a.kind);
        // Compares the kinds of access and their order; what was written is covered by the checks
        // above.
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(OperatorPanel, AnAdcTimeOutShowsMinusOneAndTheRestOfTheTickStillRuns) {
    auto log = UseBench();
    board().SetAdcFault(bench::AdcFault::kDead);
    // After a reset ACK shows 0, so it is raised here to make the indicator's update visible.
    board().SetStatusPin(10, true);  // ACK high
    SetCtrlVal(panel_, OPERATOR_MODE, 1);
    SetCtrlVal(panel_, OPERATOR_DAC, 1.0);
    SetCtrlVal(panel_, OPERATOR_CTRL_INIT, 1);
    Tick();
    EXPECT_DOUBLE_EQ(Double(OPERATOR_ADC), -1.0);
    // 1.0 V is 1638.4 codes, cut to 1638.
    EXPECT_EQ(board().dacCode(), 1638) << "the DAC write still ran";
    EXPECT_EQ(Int(OPERATOR_STATUS_ACK), 1) << "the indicators were still set";
    EXPECT_EQ(log->Values(Access::kWriteControl), std::vector<std::uint8_t>{0x04});
    // 1 idle write, 2 before the wait, 40 for the DAC; 1001 polls and the status read.
    EXPECT_EQ(log->Count(Access::kWriteData), 43);
    // The wait gives up after 1001 polls; the remaining read is the tick's own, for the
    // indicators.
    EXPECT_EQ(log->Count(Access::kReadStatus), 1002);
}

TEST_F(OperatorPanel, StatusIndicatorsFollowTheStatusByteWithAndWithoutPinLevels) {
    // Pin levels flip BUSY alone, since its register bit is the inverse of the pin: 0xF0 gives 1
    // in register terms and 0 in pin terms. The low four bits reach no indicator. The row with 5
    // shows that any non-zero switch value counts as on.
    struct Case {
        std::uint8_t status;
        int pinLevels;
        std::vector<int> leds;  // BUSY, ACK, PAPER END, SELECT
    } cases[] = {
        {0xF0, 0, {1, 1, 1, 1}},
        {0xF0, 1, {0, 1, 1, 1}},
        {0x0F, 0, {0, 0, 0, 0}},
        {0x0F, 1, {1, 0, 0, 0}},
        {0xF0, 5, {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "status " << int(c.status) << " pins " << c.pinLevels);
        // The indicators must come out the same with and without converter traffic in the tick.
        for (int mode : {0, 1}) {
            UseFakeStatus(c.status);
            SetCtrlVal(panel_, OPERATOR_MODE, mode);
            SetCtrlVal(panel_, OPERATOR_STATUS_PIN_LEVELS, c.pinLevels);
            Tick();
            EXPECT_EQ(Leds(), c.leds) << "mode " << mode;
        }
    }
}

TEST_F(OperatorPanel, ControlSwitchesReachTheControlRegister) {
    // With pin levels on, three of the four bits are inverted and INIT is not: 0x0F becomes 0x04
    // and 0x00 becomes 0x0B. A switch value of 5 sets its one bit and must not spill into others.
    struct Case {
        int value;  // all four switches
        int pinLevels;
        std::uint8_t written;
    } cases[] = {
        {1, 0, 0x0F}, {1, 1, 0x04}, {0, 0, 0x00}, {0, 1, 0x0B}, {5, 0, 0x0F}, {5, 5, 0x04},
    };
    for (const Case& c : cases) {
        auto log = UseFakeStatus(0x00);
        for (int sw : {OPERATOR_CTRL_STROBE, OPERATOR_CTRL_AUTOFEED, OPERATOR_CTRL_INIT,
                       OPERATOR_CTRL_SELECT_IN}) {
            SetCtrlVal(panel_, sw, c.value);
        }
        SetCtrlVal(panel_, OPERATOR_CTRL_PIN_LEVELS, c.pinLevels);
        Tick();
        // The whole list is compared, so a second control write in the same tick would fail too.
        EXPECT_EQ(log->Values(Access::kWriteControl), std::vector<std::uint8_t>{c.written})
            << "switches " << c.value << ", pin levels " << c.pinLevels;
    }
}

TEST_F(OperatorPanel, OnlyTheTimerTickDoesAnything) {
    auto log = UseFakeStatus(0xF0);
    SetCtrlVal(panel_, OPERATOR_MODE, 1);
    // More than the converter can give, and BUSY starts at 0 while the port's status would set it,
    // so a tick run by mistake changes both.
    SetCtrlVal(panel_, OPERATOR_ADC, 7.0);
    SetCtrlVal(panel_, OPERATOR_STATUS_BUSY, 0);
    for (int event : {int{EVENT_COMMIT}, int{EVENT_VAL_CHANGED}, int{EVENT_GOT_FOCUS},
                      int{EVENT_LOST_FOCUS}, int{EVENT_CLOSE}, 0, 16}) {
        EXPECT_EQ(Read(panel_, OPERATOR_TIMER, event, nullptr, 0, 0), 0);
    }
    EXPECT_TRUE(log->accesses.empty());
    EXPECT_DOUBLE_EQ(Double(OPERATOR_ADC), 7.0);
    EXPECT_EQ(Int(OPERATOR_STATUS_BUSY), 0);
}

TEST_F(OperatorPanel, ModeSwitchSetsDimmingRangeAndDigitsOfItsColumn) {
    // Just the handle is needed: the mode switch is tested without a port.
    App.OperatorPanel = panel_;
    // As loaded, the panel is in register mode and consistent with it.
    EXPECT_EQ(Int(OPERATOR_MODE), 0);
    // The attributes expected after a switch. The order covers a change each way, the same mode
    // twice in a row, and register mode last, which the check of other events builds on.
    struct Column {
        int mode;
        int dimmed, maximum, digits;
    } columns[] = {{1, 0, 15, 4}, {0, 1, 255, 8}, {2, 0, 15, 4}, {2, 0, 15, 4}, {0, 1, 255, 8}};
    SetCtrlVal(panel_, OPERATOR_DATA, std::uint8_t{0xC3});
    for (const Column& c : columns) {
        SetCtrlVal(panel_, OPERATOR_MODE, c.mode);
        // Called by hand, since setting the control from code does not run it; the checks at the
        // end of this test depend on that.
        EXPECT_EQ(ChangeMode(panel_, OPERATOR_MODE, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
        EXPECT_EQ(Attribute(OPERATOR_DAC, ATTR_DIMMED), c.dimmed) << c.mode;
        EXPECT_EQ(Attribute(OPERATOR_ADC, ATTR_DIMMED), c.dimmed) << c.mode;
        EXPECT_EQ(Attribute(OPERATOR_DATA, ATTR_MAX_VALUE), c.maximum) << c.mode;
        EXPECT_EQ(Attribute(OPERATOR_DATA, ATTR_PADDING), c.digits) << c.mode;
    }
    std::uint8_t data = 0;
    GetCtrlVal(panel_, OPERATOR_DATA, &data);
    // 0xC3 is above the maximum of 15 that converter mode sets, so it must survive a range it does
    // not fit.
    EXPECT_EQ(data, 0xC3) << "switching the mode must not change the data value";

    // Any other event changes nothing.
    SetCtrlVal(panel_, OPERATOR_MODE, 1);
    // The mode control now says 1 while the attributes are still those of mode 0, so an event
    // handled by mistake would show as a DAC no longer dimmed and a maximum of 15.
    for (int event : {int{EVENT_COMMIT}, int{EVENT_TIMER_TICK}, int{EVENT_GOT_FOCUS},
                      int{EVENT_CLOSE}}) {
        EXPECT_EQ(ChangeMode(panel_, OPERATOR_MODE, event, nullptr, 0, 0), 0);
    }
    EXPECT_EQ(Attribute(OPERATOR_DAC, ATTR_DIMMED), 1);
    EXPECT_EQ(Attribute(OPERATOR_DATA, ATTR_MAX_VALUE), 255);
}

TEST_F(OperatorPanel, TheBenchsStatusPinsAndLoopbackShowOnThePanel) {
    UseBench();
    SetCtrlVal(panel_, OPERATOR_MODE, 1);
    SetCtrlVal(panel_, OPERATOR_DAC, 1.0);
    Tick();
    // The DAC's output is looped back to the ADC. The first tick reads it while it is still at 0
    // and sets 1.0 V afterwards.
    EXPECT_DOUBLE_EQ(Double(OPERATOR_ADC), 0.0) << "the ADC is read before the DAC is set";
    EXPECT_EQ(Leds(), (std::vector<int>{1, 0, 0, 0})) << "pin 11 low reads as BUSY set";
    board().SetStatusPin(12, true);  // PAPER END
    board().SetStatusPin(11, true);  // BUSY pin high: register bit clear
    Tick();
    // BUSY goes out as its pin goes high, while PAPER END lights with its pin.
    EXPECT_EQ(Leds(), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_DOUBLE_EQ(Double(OPERATOR_ADC), 0.999755859375)
        << "the second tick reads back what the first set";
    // The DAC gives code 1638, which the ADC reads as the same code, so the loop adds no further
    // rounding.
    EXPECT_DOUBLE_EQ(board().DacVolts(), 0.999755859375);
}

}  // namespace
