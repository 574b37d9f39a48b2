// The line tables that the bus code, the trace and the bench share: one bit and one pin per
// line, inverted masks that agree with the lines, a bus map that agrees with the port.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "port/spp_lines.h"
#include "spi/spi.h"
#include "spi/spi_lines.h"
#include "support/recording_port.h"

namespace {

bool OneBit(unsigned mask) {
    return mask != 0 && (mask & (mask - 1)) == 0;
}

unsigned Bits(SppRegister reg, bool invertedOnly) {
    unsigned bits = 0;
    for (const SppLine& line : SPP_LINES) {
        if (line.reg == reg && (line.inverted || !invertedOnly)) bits |= line.mask;
    }
    return bits;
}

TEST(SppLines, EveryLineIsOneBitOnAPinOfItsOwn) {
    std::set<int> pins;
    std::set<std::pair<int, int>> bits;
    for (const SppLine& line : SPP_LINES) {
        SCOPED_TRACE(line.signal);
        EXPECT_TRUE(OneBit(line.mask));
        EXPECT_TRUE(line.pin >= 1 && line.pin <= 17) << int{line.pin};  // 18..25: ground
        EXPECT_TRUE(pins.insert(line.pin).second) << "pin taken twice";
        EXPECT_TRUE(bits.insert({line.reg, line.mask}).second) << "bit taken twice";
    }
    EXPECT_EQ(Bits(SPP_DATA, false), 0xFFu);
    EXPECT_EQ(Bits(SPP_STATUS, false), 0xF8u);
    EXPECT_EQ(Bits(SPP_CONTROL, false), 0x0Fu);
    EXPECT_EQ(STATUS_NO_PIN, 0xFFu & ~Bits(SPP_STATUS, false));
}

TEST(SppLines, TheInvertedMasksAreTheInvertedLines) {
    EXPECT_EQ(Bits(SPP_DATA, true), 0u);
    EXPECT_EQ(Bits(SPP_STATUS, true), unsigned{STATUS_INVERTED});
    EXPECT_EQ(Bits(SPP_CONTROL, true), unsigned{CONTROL_INVERTED});
}

TEST(SpiLines, EachBusLineIsThePortLineOfItsPin) {
    for (const SpiLine& bus : SPI_LINES) {
        SCOPED_TRACE(bus.name);
        const SppRegister reg = bus.input ? SPP_STATUS : SPP_DATA;
        int found = 0;
        for (const SppLine& line : SPP_LINES) {
            if (line.reg == reg && line.mask == bus.mask) {
                ++found;
                EXPECT_EQ(line.pin, bus.pin);
                EXPECT_FALSE(line.inverted) << "the bus relies on lines the port leaves alone";
            }
        }
        EXPECT_EQ(found, 1);
    }
    EXPECT_EQ(SPI_ADC_CS | SPI_CLK | SPI_MOSI | SPI_DAC_CS, 0xF0) << "data bits 0 to 3 are free";
}

// The bus initialisation leaves every output at the idle level of the map.
TEST(SpiLines, TheIdleBusHasEachOutputAtItsIdleLevel) {
    auto log = pinwork_test::UseRecordingPort();
    InizailizeSpiBus(0x00);
    ASSERT_EQ(log->DataWrites().size(), 1u);
    const std::uint8_t idle = log->DataWrites().front();
    for (const SpiLine& bus : SPI_LINES) {
        if (!bus.input) {
            EXPECT_EQ((idle & bus.mask) != 0, bus.idleHigh) << bus.name;
        }
    }
}

}  // namespace
