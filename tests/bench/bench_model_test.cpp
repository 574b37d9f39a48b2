// The bench's models: the converters as the bus drives them, the virtual port's pins, the
// BIOS data area and the start-up settings.
#include <gtest/gtest.h>

#include "bench/bench_backend.h"
#include "spi/spi.h"
#include "support/recording_port.h"

namespace {

using pinwork_test::Access;

constexpr std::uint8_t kPin15 = SPI_MISO;  // status bit of the ADC's output

class BenchModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = pinwork_test::UseRecordingPort(bench::OpenBenchPort(board));
    }
    // One converter-mode pass over the bus, as a tick makes it.
    double Cycle(double dacVolts) {
        InizailizeSpiBus(0x00);
        const double adc = GetADC();
        SetDAC(dacVolts);
        return adc;
    }
    bool Pin15() { return (board.ReadStatus() & kPin15) != 0; }

    bench::Board board;
    std::shared_ptr<pinwork_test::PortLog> log;
};

TEST_F(BenchModelTest, LoopbackReadsBackTheLatchedCode) {
    struct Case {
        double volts;
        int code;
    };
    for (const Case& c : {Case{0.0, 0}, Case{0.001, 1}, Case{0.5, 819}, Case{1.25, 2047},
                          Case{1.2505, 2048}, Case{2.0, 3276}, Case{3.0, 4095}}) {
        SCOPED_TRACE(c.volts);
        InizailizeSpiBus(0x00);
        const double sent = SetDAC(c.volts);
        EXPECT_EQ(board.dacCode(), c.code);
        EXPECT_EQ(board.DacVolts(), sent);
        InizailizeSpiBus(0x00);
        EXPECT_EQ(GetADC(), sent);
    }
}

TEST_F(BenchModelTest, ConvertersSeeTheWaveformsTheyNeed) {
    Cycle(1.0);
    const int latches = board.dacLatchCount();
    Cycle(2.0);
    EXPECT_EQ(board.adcPulsesInLastFrame(), 13);
    EXPECT_EQ(board.dacBitsInLastFrame(), 12);
    EXPECT_EQ(board.dacLatchCount(), latches + 1);
    EXPECT_EQ(board.dacCode(), 3276);
    InizailizeSpiBus(0x00);
    GetADC();  // its 13 pulses come with the DAC deselected: the DAC takes none of them
    EXPECT_EQ(board.dacBitsInLastFrame(), 12);
    EXPECT_EQ(board.dacLatchCount(), latches + 1);
}

TEST_F(BenchModelTest, FixedInputVoltage) {
    struct Case {
        double volts, reading;
    };
    for (const Case& c : {Case{1.0, 2.5 * 1638 / 4096.0}, Case{0.0006103515625, 0.0006103515625},
                          Case{0.00061, 0.0}, Case{2.5, 2.4993896484375},
                          Case{7.0, 2.4993896484375}, Case{-1.0, 0.0}}) {
        SCOPED_TRACE(c.volts);
        board.SetAdcInputVolts(c.volts);
        EXPECT_FALSE(board.adcLoopback());
        EXPECT_EQ(Cycle(0.3), c.reading);
    }
    board.SetAdcInputLoopback();
    Cycle(0.3);
    EXPECT_EQ(Cycle(0.3), board.DacVolts());
}

// Every DAC output voltage converts back to its own code.
TEST_F(BenchModelTest, EveryDacVoltageReadsAsItsCode) {
    board.SetAdcConversionReads(0);
    for (int code = 0; code < 4096; ++code) {
        const double volts = 2.5 * code / 4096.0;
        board.SetAdcInputVolts(volts);
        InizailizeSpiBus(0x00);
        ASSERT_EQ(GetADC(), volts) << "code " << code;
    }
}

TEST_F(BenchModelTest, AbsentAdcReadsFullScale) {
    board.SetAdcFault(bench::AdcFault::kAbsent);
    log->Clear();
    EXPECT_EQ(Cycle(1.0), 2.4993896484375);
    EXPECT_EQ(log->Count(Access::kReadStatus), 13);
}

TEST_F(BenchModelTest, DeadAdcTimesOutAndRecovers) {
    board.SetAdcFault(bench::AdcFault::kDead);
    log->Clear();
    EXPECT_EQ(Cycle(1.0), -1.0);
    EXPECT_EQ(log->Count(Access::kReadStatus), 1001);
    EXPECT_EQ(board.dacCode(), 1638);  // the DAC write of the same pass still reached the DAC
    board.SetAdcFault(bench::AdcFault::kNone);
    Cycle(1.0);
    EXPECT_EQ(Cycle(1.0), 2.5 * 1638 / 4096.0);
}

// The conversion lasts the number of status reads set; the bus gives up after 1001.
TEST_F(BenchModelTest, ConversionTimeInStatusReads) {
    struct Case {
        int reads;
        bool completes;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{3, true}, Case{1000, true},
                          Case{1001, false}}) {
        SCOPED_TRACE(c.reads);
        board.SetAdcConversionReads(c.reads);
        board.SetAdcInputVolts(1.5);
        InizailizeSpiBus(0x00);
        log->Clear();
        const double reading = GetADC();
        EXPECT_EQ(reading, c.completes ? 2.5 * 2457 / 4096.0 : -1.0);
        EXPECT_EQ(log->Count(Access::kReadStatus), c.completes ? c.reads + 1 + 12 : 1001);
    }
}

// Driving the board's lines by hand: a frame cut short by the select, and the zeros after
// the 12 bits.
TEST_F(BenchModelTest, AdcFrameByHand) {
    constexpr std::uint8_t kIdle = SPI_ADC_CS | SPI_DAC_CS, kSelected = SPI_DAC_CS,
                           kClockHigh = SPI_DAC_CS | SPI_CLK;
    board.SetAdcInputVolts(2.5);  // code 4095: every data bit 1
    board.SetAdcConversionReads(2);
    board.WriteData(kIdle);
    EXPECT_TRUE(Pin15());  // released: the pull-up
    board.WriteData(kSelected);
    EXPECT_FALSE(Pin15());
    EXPECT_FALSE(Pin15());
    EXPECT_TRUE(Pin15());  // ready
    board.WriteData(kClockHigh);
    board.WriteData(kSelected);
    board.WriteData(kIdle);  // abort in mid-frame
    EXPECT_TRUE(board.PinLevel(15));
    board.WriteData(kSelected);  // a new conversion
    EXPECT_FALSE(Pin15());
    EXPECT_FALSE(Pin15());
    for (int pulse = 1; pulse <= 13; ++pulse) {
        EXPECT_TRUE(Pin15()) << "before pulse " << pulse;
        board.WriteData(kClockHigh);
        board.WriteData(kSelected);
    }
    EXPECT_FALSE(Pin15());  // after the 12 data bits
    EXPECT_EQ(board.adcPulsesInLastFrame(), 13);
}

// The DAC latches the last 12 bits shifted in, however many there were.
TEST_F(BenchModelTest, DacLatchesLastTwelveBits) {
    constexpr std::uint8_t kIdle = SPI_ADC_CS | SPI_DAC_CS, kSelected = SPI_ADC_CS,
                           kMosi = SPI_MOSI, kClock = SPI_CLK;
    board.WriteData(kIdle);
    board.WriteData(kSelected);
    const int bits[] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};  // 15 bits
    for (int b : bits) {
        const std::uint8_t mosi = b ? kMosi : 0;
        board.WriteData(kSelected | mosi);
        board.WriteData(kSelected | mosi | kClock);
    }
    EXPECT_EQ(board.dacLatchCount(), 0);  // nothing latched while selected
    board.WriteData(kIdle);
    EXPECT_EQ(board.dacBitsInLastFrame(), 15);
    EXPECT_EQ(board.dacCode(), 0x803);
    EXPECT_EQ(board.dacLatchCount(), 1);
}

TEST(BenchPort, RegistersAndPins) {
    bench::Board board;
    auto port = bench::OpenBenchPort(board);
    EXPECT_EQ(port->ReadStatus(), 0x8F);  // inputs low, pin 15 pulled up, bits 2..0 read 1
    board.SetStatusPin(11, true);
    board.SetStatusPin(10, true);
    EXPECT_EQ(port->ReadStatus(), 0x4F);
    board.SetStatusPin(15, false);  // not an input the bench sets
    EXPECT_TRUE(board.PinLevel(15));

    port->WriteData(0x5A);
    port->WriteControl(0x0F);
    EXPECT_EQ(port->ReadData(), 0x5A);
    EXPECT_EQ(port->ReadControl(), 0x0F);
    EXPECT_FALSE(board.PinLevel(1));
    EXPECT_FALSE(board.PinLevel(14));
    EXPECT_TRUE(board.PinLevel(16));
    EXPECT_FALSE(board.PinLevel(17));
    port->WriteControl(0x00);
    EXPECT_TRUE(board.PinLevel(1));
    EXPECT_TRUE(board.PinLevel(14));
    EXPECT_FALSE(board.PinLevel(16));
    EXPECT_TRUE(board.PinLevel(17));
    for (int pin : {0, 18, 25, 26}) EXPECT_FALSE(board.PinLevel(pin));
}

TEST(BenchBios, WordsAtPowerOnAndSet) {
    bench::Board board;
    std::uint8_t bytes[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(board.ReadPhysical(0x408, bytes, 4));
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x378);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 0x278);
    board.SetBiosWord(0x408, 0x0000);
    board.SetBiosWord(0x40A, 0xBC03);
    ASSERT_TRUE(board.ReadPhysical(0x408, bytes, 4));
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x0000);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 0xBC03);
    ASSERT_TRUE(board.ReadPhysical(0x4FD, bytes, 6));  // runs past the data area: zeros
    for (std::uint8_t b : bytes) EXPECT_EQ(b, 0);
    board.Reset();
    ASSERT_TRUE(board.ReadPhysical(0x408, bytes, 2));
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x378);
}

TEST(BenchConfigure, OptionsSetTheBoard) {
    bench::Board board;
    board.SetStatusPin(13, true);
    bench::BenchOptions options;
    options.lpt1 = 0x3BC;
    options.lpt2 = 0;
    options.adcFault = bench::AdcFault::kDead;
    options.adcVolts = 1.0;
    options.status = 0xA0;  // pins 11 and 12 high
    options.conversionReads = 5;
    bench::ConfigureBoard(board, options);

    std::uint8_t bytes[4];
    board.ReadPhysical(0x408, bytes, 4);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x3BC);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 0);
    EXPECT_EQ(board.adcFault(), bench::AdcFault::kDead);
    EXPECT_FALSE(board.adcLoopback());
    EXPECT_EQ(board.AdcInputVolts(), 1.0);
    EXPECT_TRUE(board.PinLevel(11));
    EXPECT_FALSE(board.PinLevel(10));
    EXPECT_TRUE(board.PinLevel(12));
    EXPECT_FALSE(board.PinLevel(13));  // the earlier setting is gone

    board.SetAdcFault(bench::AdcFault::kNone);
    auto log = pinwork_test::UseRecordingPort(bench::OpenBenchPort(board));
    InizailizeSpiBus(0x00);
    EXPECT_EQ(GetADC(), 2.5 * 1638 / 4096.0);
    EXPECT_EQ(log->Count(Access::kReadStatus), 5 + 1 + 12);

    bench::ConfigureBoard(board, bench::BenchOptions{});  // defaults: power-on
    board.ReadPhysical(0x408, bytes, 4);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x378);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 0x278);
    EXPECT_TRUE(board.adcLoopback());
    EXPECT_EQ(board.adcFault(), bench::AdcFault::kNone);
}

}  // namespace
