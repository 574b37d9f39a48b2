// pinwork-cli serve's instrument on the bench, in-process: what each command leaves on the
// board (the DAC's latched code, the data and control latches), the ADC silent, and that
// nothing reaches any address but the open port's three registers.
#include <gtest/gtest.h>

#include <string>

#include "app/state.h"
#include "bench/bench.h"
#include "cli/serve.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "scpi/session.h"

namespace {

// Sends SCPI lines through a session to cli::PortInstrument, which drives a simulated board
// installed as the port at this address, and then checks the board's own latches as well as the
// replies. The global App is reset before and after each test, and the port is closed at the end.
constexpr std::uint16_t kBase = 0x378;

class PortInstrumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        App = ApplicationState{};
        InstallPort(kBase, bench::OpenBenchPort(board_));
        // The three registers are adjacent: data at 0x378, status at 0x379, control at 0x37A.
        App.LptBase = kBase;
        App.StatusPort = kBase + 1;
        App.ControlPort = kBase + 2;
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        const std::string said = testing::internal::GetCapturedStderr();
        // Any text on stderr fails the test, so no test in this fixture may provoke a message
        // there.
        EXPECT_EQ(said, "") << "an access outside the open port's registers";
        ClosePort();
        App = ApplicationState{};
    }
    std::string Ask(const std::string& line) {
        std::string reply;
        // Run() returns false when a query has to wait; here each line must finish at once.
        EXPECT_TRUE(session_.Run(line, &reply));
        return reply;
    }

    // The session refers to the instrument and the control, so both must be declared before it.
    bench::Board board_;
    cli::PortInstrument instrument_{"pinwork,pinwork-cli,bench-378h,test"};
    scpi::Control control_;
    scpi::Session session_{1, instrument_, control_};
};

TEST_F(PortInstrumentTest, DacSetAndReadBackThroughTheAdc) {
    // Half of 4095 is 2047.5, latched as 2047. The reading matches 2047 * 2.5 / 4096 = 1.249390.
    EXPECT_EQ(Ask("SOUR:VOLT 1.25;:MEAS:VOLT?"), "1.249390E+00");
    EXPECT_EQ(board_.dacCode(), 2047);
    EXPECT_EQ(Ask("SOUR:VOLT 2.6;:SYST:ERR?").rfind("-222,", 0), 0u);
    EXPECT_EQ(board_.dacCode(), 2047) << "a value out of range changes nothing";
    EXPECT_EQ(Ask("SOUR:VOLT MAX;:SOUR:VOLT:CODE?"), "4095");
    EXPECT_EQ(board_.dacCode(), 4095);
}

TEST_F(PortInstrumentTest, RegisterModeKeepsTheDataRegisterAcrossConverterWork) {
    Ask("PORT:DATA #HA5");
    EXPECT_EQ(board_.ReadData(), 0xA5);
    EXPECT_EQ(Ask("MEAS:VOLT?"), "0.000000E+00");
    EXPECT_EQ(board_.ReadData(), 0xA5) << "the converter command put the data register back";
    Ask("SYST:MODE CONV;:PORT:DATA 5");
    EXPECT_EQ(board_.ReadData() & 0x0F, 5);
    EXPECT_EQ(Ask("PORT:DATA?"), "5");
}

TEST_F(PortInstrumentTest, ControlLinesAndResetToPowerOn) {
    Ask("PORT:CONT:STR ON;INIT ON");
    const std::uint8_t set = board_.ReadControl();
    Ask("*RST");
    EXPECT_NE(set, board_.ReadControl());
    EXPECT_EQ(Ask("PORT:CONT:STR?;INIT?;:PORT:DATA?;:SOUR:VOLT?"), "0;0;0;0.000000E+00");
    EXPECT_EQ(board_.dacCode(), 0);
    EXPECT_EQ(board_.ReadData(), 0);
}

// The measurement still gets a reply, the SCPI not-a-number value. Each SYST:ERR? removes the
// error it reports, so the second one sees the self-test's.
TEST_F(PortInstrumentTest, SilentAdcIsNotANumberAndAnError) {
    board_.SetAdcFault(bench::AdcFault::kDead);
    EXPECT_EQ(Ask("MEAS:VOLT?"), "9.91E+37");
    EXPECT_EQ(Ask("SYST:ERR?").rfind("-240,", 0), 0u);
    EXPECT_EQ(Ask("*TST?"), "1");
    EXPECT_EQ(Ask("SYST:ERR?").rfind("-330,", 0), 0u);
}

TEST_F(PortInstrumentTest, SelfTestPassesAndPutsTheSettingsBack) {
    Ask("SOUR:VOLT 1.0;:PORT:CONT:STR ON");
    const std::uint8_t control = board_.ReadControl();
    EXPECT_EQ(Ask("*TST?"), "0");
    // 1.0 / 2.5 * 4095 = 1638, the code latched before the self-test.
    EXPECT_EQ(board_.dacCode(), 1638);
    EXPECT_EQ(board_.ReadControl(), control);
}

}  // namespace
