// The three SPP register operations: the bytes they put on the port and take from it.
#include <gtest/gtest.h>

#include "bench/bench.h"
#include "port/spp.h"
#include "support/recording_port.h"

namespace {

using pinwork_test::Access;
using pinwork_test::PortAccess;

struct ControlCase {
    int strobe, autoFeed, init, selectIn, pinLevels;
    std::uint8_t written;
};

// The control table, both columns, and flags that are non-zero without being 1.
constexpr ControlCase kControlCases[] = {
    {0, 0, 0, 0, 0, 0x00}, {0, 0, 0, 0, 1, 0x0B},
    {1, 1, 1, 1, 0, 0x0F}, {1, 1, 1, 1, 1, 0x04},
    {1, 0, 0, 0, 0, 0x01}, {1, 0, 0, 0, 1, 0x0A},
    {0, 0, 1, 0, 0, 0x04}, {0, 0, 1, 0, 1, 0x0F},
    {0, 1, 0, 0, 0, 0x02}, {0, 0, 0, 1, 0, 0x08},
    {2, -1, 0, 7, 0, 0x0B}, {0, 0, -1, 0, 2, 0x0F},
    {-1, 2, 3, 4, -5, 0x04}, {0, 0, 0, 0, -1, 0x0B},
};

void PrintTo(const ControlCase& c, std::ostream* out) {
    *out << "flags " << c.strobe << "," << c.autoFeed << "," << c.init << "," << c.selectIn
         << " pinLevels " << c.pinLevels;
}

class ControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlTest, WritesTheByteOnceAndReturnsIt) {
    const ControlCase& c = GetParam();
    auto log = pinwork_test::UseRecordingPort();
    EXPECT_EQ(WriteSppControl(c.strobe, c.autoFeed, c.init, c.selectIn, c.pinLevels), c.written);
    const std::vector<PortAccess> expected = {{Access::kWriteControl, c.written}};
    EXPECT_EQ(log->accesses, expected);
}

// With pin levels on, the flags are what the connector shows at pins 1, 14, 16 and 17; with
// them off, the flags are the register bits and the inverted pins show the opposite.
TEST_P(ControlTest, BenchPinsShowTheFlagsAsLevelsOrRegisterBits) {
    const ControlCase& c = GetParam();
    bench::Board board;
    pinwork_test::UsePort(bench::OpenBenchPort(board));
    WriteSppControl(c.strobe, c.autoFeed, c.init, c.selectIn, c.pinLevels);
    EXPECT_EQ(board.ReadControl(), c.written);
    const bool levels = c.pinLevels != 0;
    EXPECT_EQ(board.PinLevel(1), (c.strobe != 0) == levels);
    EXPECT_EQ(board.PinLevel(14), (c.autoFeed != 0) == levels);
    EXPECT_EQ(board.PinLevel(16), c.init != 0);
    EXPECT_EQ(board.PinLevel(17), (c.selectIn != 0) == levels);
}

INSTANTIATE_TEST_SUITE_P(Table, ControlTest, ::testing::ValuesIn(kControlCases));

struct StatusCase {
    std::uint8_t raw;
    int pinLevels;
    std::uint8_t returned;
};

constexpr StatusCase kStatusCases[] = {
    {0x7F, 1, 0xFF}, {0x80, 1, 0x00}, {0x7F, 0, 0x7F}, {0x80, 0, 0x80},
    {0x07, 1, 0x87}, {0x87, -3, 0x07}, {0x55, 0, 0x55}, {0xAA, 2, 0x2A},
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << "raw " << int{c.raw} << " pinLevels " << c.pinLevels;
}

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, OneReadAndOnlyBitSevenFlipped) {
    const StatusCase& c = GetParam();
    auto log = pinwork_test::UseRecordingPort();
    log->ScriptStatus({c.raw}, 0x00);
    EXPECT_EQ(ReadSppStatus(c.pinLevels), c.returned);
    const std::vector<PortAccess> expected = {{Access::kReadStatus, c.raw}};
    EXPECT_EQ(log->accesses, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, StatusTest, ::testing::ValuesIn(kStatusCases));

// On the bench, a status read with pin levels gives every input pin's level in its bit.
TEST(StatusPins, BenchLevelsReadAsPinLevels) {
    struct Pin {
        int pin;
        std::uint8_t bit;
    };
    constexpr Pin kPins[] = {{11, 0x80}, {10, 0x40}, {12, 0x20}, {13, 0x10}};
    for (const Pin& p : kPins) {
        SCOPED_TRACE(p.pin);
        bench::Board board;
        pinwork_test::UsePort(bench::OpenBenchPort(board));
        const std::uint8_t low = ReadSppStatus(1);
        board.SetStatusPin(p.pin, true);
        const std::uint8_t high = ReadSppStatus(1);
        EXPECT_EQ(low & 0xF0, 0x00);
        EXPECT_EQ(high & 0xF0, p.bit);
        EXPECT_EQ(low ^ high, p.bit);
    }
}

TEST(DataWrite, IdenticalCallWritesAgain) {
    auto log = pinwork_test::UseRecordingPort();
    EXPECT_EQ(WriteSppData(0xA5), 0xA5);
    EXPECT_EQ(App.DataShadow, 0xA5);
    EXPECT_EQ(WriteSppData(0xA5), 0xA5);
    const std::vector<PortAccess> expected = {{Access::kWriteData, 0xA5},
                                              {Access::kWriteData, 0xA5}};
    EXPECT_EQ(log->accesses, expected);
}

// In register mode the operator's upper bits reach pins 6 to 9, not the bus's idle levels.
TEST(DataWrite, UpperBitsReachThePins) {
    bench::Board board;
    pinwork_test::UsePort(bench::OpenBenchPort(board));
    WriteSppData(0x6C);
    for (int pin = 2; pin <= 9; ++pin) {
        EXPECT_EQ(board.PinLevel(pin), ((0x6C >> (pin - 2)) & 1) != 0) << "pin " << pin;
    }
}

}  // namespace
