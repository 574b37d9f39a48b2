// The SPI bus on the data register: the exact port traffic of the bus initialisation, the
// ADC read and the DAC write, against a fake port whose status reads follow a script.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "spi/spi.h"
#include "support/recording_port.h"

namespace {

using pinwork_test::Access;
using pinwork_test::PortAccess;
using pinwork_test::PortLog;

constexpr std::uint8_t kMisoHigh = SPI_MISO;
constexpr std::uint8_t kMisoLow = 0x00;

// Status bytes for one ADC read: `busyPolls` reads with the line low, the ready read, then
// the 12 bits of `code`, most significant first. `high` and `low` are the whole status bytes
// that stand for a 1 and a 0 on the line.
std::vector<std::uint8_t> AdcFrame(int busyPolls, int code, std::uint8_t high = kMisoHigh,
                                   std::uint8_t low = kMisoLow) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(busyPolls), low);
    bytes.push_back(high);
    for (int i = 11; i >= 0; --i) bytes.push_back(((code >> i) & 1) ? high : low);
    return bytes;
}

// The code the DAC would take from the recorded writes: MOSI at each rising clock edge while
// its chip select is low, shifted in.
struct DacFrame {
    int code = 0;
    int edges = 0;
};
DacFrame DecodeDac(const std::vector<std::uint8_t>& writes) {
    DacFrame frame;
    std::uint8_t previous = writes.empty() ? 0 : writes.front();
    for (std::uint8_t w : writes) {
        const bool selected = (w & SPI_DAC_CS) == 0 && (previous & SPI_DAC_CS) == 0;
        if (selected && !(previous & SPI_CLK) && (w & SPI_CLK)) {
            frame.code = (frame.code << 1) | ((w & SPI_MOSI) ? 1 : 0);
            ++frame.edges;
        }
        previous = w;
    }
    return frame;
}

// The timing faults in a run of data-register writes that starts from `before`, the value
// the register held. The converters take a bit on the rising clock edge, so MOSI must be
// set in the write before the edge and hold while the clock is high; a chip select may
// change only with the clock low on both sides of the write, or a converter sees a clock
// edge inside its frame that is none.
std::vector<std::string> BusTimingFaults(const std::vector<std::uint8_t>& writes,
                                         std::uint8_t before) {
    std::vector<std::string> faults;
    std::uint8_t previous = before;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const std::uint8_t w = writes[i];
        const std::uint8_t changed = previous ^ w;
        const bool clockWasHigh = previous & SPI_CLK, clockIsHigh = w & SPI_CLK;
        const std::string at = "write " + std::to_string(i) + ": ";
        if ((changed & SPI_MOSI) && !clockWasHigh && clockIsHigh) {
            faults.push_back(at + "MOSI changes with the rising clock edge");
        }
        if ((changed & SPI_MOSI) && clockWasHigh && clockIsHigh) {
            faults.push_back(at + "MOSI changes with the clock high");
        }
        if ((changed & (SPI_ADC_CS | SPI_DAC_CS)) && (clockWasHigh || clockIsHigh)) {
            faults.push_back(at + "a chip select changes with the clock high");
        }
        previous = w;
    }
    return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The writes the log holds, from a register that held `before`, keep the bus timing.
void ExpectBusTiming(const PortLog& log, std::uint8_t before) {
    EXPECT_EQ(Joined(BusTimingFaults(log.DataWrites(), before)), "");
}

struct TimingCase {
    const char* name;
    std::uint8_t before;
    std::vector<std::uint8_t> writes;
    std::vector<std::string> faults;
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class BusTimingCheck : public ::testing::TestWithParam<TimingCase> {};

// The check itself, on short runs of writes with one fault each.
TEST_P(BusTimingCheck, FindsEachFault) {
    EXPECT_EQ(BusTimingFaults(GetParam().writes, GetParam().before), GetParam().faults);
}

constexpr std::uint8_t kIdle = SPI_ADC_CS | SPI_DAC_CS;
constexpr std::uint8_t kDac = SPI_ADC_CS;  // the DAC selected
constexpr char kRising[] = "write 0: MOSI changes with the rising clock edge";
constexpr char kSelect[] = "write 0: a chip select changes with the clock high";
const TimingCase kTimingCases[] = {
    {"OneBitSetBeforeTheEdge", kIdle,
     {kDac, kDac | SPI_MOSI, kDac | SPI_MOSI | SPI_CLK, kDac | SPI_MOSI, kIdle}, {}},
    {"MosiWithTheRisingEdge", kDac, {kDac | SPI_MOSI | SPI_CLK}, {kRising}},
    {"MosiFallsWithTheRisingEdge", kDac | SPI_MOSI, {kDac | SPI_CLK}, {kRising}},
    {"MosiWithTheClockHigh", kDac | SPI_CLK, {kDac | SPI_CLK, kDac | SPI_MOSI | SPI_CLK},
     {"write 1: MOSI changes with the clock high"}},
    {"MosiWithTheFallingEdge", kDac | SPI_CLK, {kDac | SPI_MOSI}, {}},
    {"SelectWithTheClockHigh", kIdle | SPI_CLK, {kDac | SPI_CLK}, {kSelect}},
    {"SelectWithTheRisingEdge", kIdle, {kDac | SPI_CLK}, {kSelect}},
    {"DeselectWithTheFallingEdge", kDac | SPI_CLK, {kIdle}, {kSelect}},
    {"AdcSelectWithTheClockHigh", kIdle | SPI_CLK, {SPI_DAC_CS | SPI_CLK}, {kSelect}},
    {"LowBitsMoveFreely", kIdle | SPI_CLK, {kIdle | SPI_CLK | 0x0F, kIdle | 0x05}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, BusTimingCheck, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SpiBusTest : public ::testing::Test {
protected:
    void SetUp() override { log = pinwork_test::UseRecordingPort(); }
    std::shared_ptr<PortLog> log;
};

TEST_F(SpiBusTest, InitialisationSetsIdleLevelsKeepsLowBits) {
    struct Case {
        std::uint8_t value, written;
    };
    for (const Case& c : {Case{0x00, 0x90}, Case{0xFF, 0x9F}, Case{0x0A, 0x9A},
                          Case{0x60, 0x90}, Case{0x35, 0x95}}) {
        log->Clear();
        InizailizeSpiBus(c.value);
        InizailizeSpiBus(c.value);  // written again although the register holds it
        const std::vector<PortAccess> expected = {{Access::kWriteData, c.written},
                                                  {Access::kWriteData, c.written}};
        EXPECT_EQ(log->accesses, expected) << "value " << int{c.value};
        EXPECT_EQ(App.DataShadow, c.written);
    }
}

TEST_F(SpiBusTest, FullAdcReadTraffic) {
    InizailizeSpiBus(0x0A);
    log->Clear();
    log->ScriptStatus(AdcFrame(4, 0xA5C), kMisoLow);
    EXPECT_DOUBLE_EQ(GetADC(), 2.5 * 0xA5C / 4096.0);

    EXPECT_EQ(log->Count(Access::kWriteData), 29);
    EXPECT_EQ(log->Count(Access::kReadStatus), 5 + 12);
    EXPECT_EQ(log->accesses.size(), 29u + 17u);
    const std::vector<PortAccess> opening = {{Access::kWriteData, 0x9A},
                                             {Access::kWriteData, 0x8A}};
    EXPECT_EQ(std::vector<PortAccess>(log->accesses.begin(), log->accesses.begin() + 2),
              opening);
    // Every data read comes while the clock is high, after the unread first pulse.
    std::uint8_t lastWrite = 0;
    int dataReads = 0, pulsesBeforeData = 0;
    for (std::size_t i = 2 + 5; i < log->accesses.size(); ++i) {
        const PortAccess& a = log->accesses[i];
        if (a.kind == Access::kWriteData) {
            if (dataReads == 0 && !(lastWrite & SPI_CLK) && (a.value & SPI_CLK)) {
                ++pulsesBeforeData;
            }
            lastWrite = a.value;
        } else {
            EXPECT_TRUE(lastWrite & SPI_CLK) << "sample " << dataReads << " with the clock low";
            if (dataReads++ == 0) {
                EXPECT_EQ(pulsesBeforeData, 2);
            }
        }
    }
    EXPECT_EQ(log->accesses.back(), (PortAccess{Access::kWriteData, 0x9A}));
    EXPECT_EQ(App.DataShadow, 0x9A);
    ExpectBusTiming(*log, 0x9A);
}

TEST_F(SpiBusTest, AdcTimeOutAfterExactly1001Reads) {
    InizailizeSpiBus(0x05);
    log->Clear();
    log->ScriptStatus({}, 0xF7);  // every line high but pin 15's
    EXPECT_EQ(GetADC(), -1.0);
    EXPECT_EQ(log->Count(Access::kReadStatus), 1001);
    EXPECT_EQ(log->DataWrites(), (std::vector<std::uint8_t>{0x95, 0x85}));
    EXPECT_EQ(App.DataShadow & SPI_ADC_CS, 0);
    EXPECT_EQ(App.DataShadow & SPI_CLK, 0);
    ExpectBusTiming(*log, 0x95);
}

TEST_F(SpiBusTest, DataBitsZeroToThreeAndForeignLinesNeverMove) {
    for (std::uint8_t low : {0x00, 0x05, 0x0A, 0x0F}) {
        SCOPED_TRACE(int{low});
        const std::uint8_t before = App.DataShadow;  // the register holds the last write
        log->Clear();
        log->statusReads = 0;
        log->ScriptStatus(AdcFrame(2, 0x5A5), kMisoLow);
        InizailizeSpiBus(low);
        GetADC();
        const auto adcWrites = log->DataWrites();
        SetDAC(1.7);
        const auto allWrites = log->DataWrites();
        for (std::uint8_t w : allWrites) EXPECT_EQ(w & 0x0F, low);
        for (std::size_t i = 0; i < adcWrites.size(); ++i) {  // the ADC read leaves the DAC lines
            EXPECT_EQ(adcWrites[i] & (SPI_MOSI | SPI_DAC_CS), SPI_DAC_CS);
        }
        for (std::size_t i = adcWrites.size(); i < allWrites.size(); ++i) {
            EXPECT_TRUE(allWrites[i] & SPI_ADC_CS);  // the DAC write leaves the ADC deselected
        }
        ExpectBusTiming(*log, before);
    }
}

// After a time-out the DAC write runs with the ADC still selected and leaves it so.
TEST_F(SpiBusTest, DacWriteAfterTimeOutKeepsAdcSelected) {
    log->ScriptStatus({}, kMisoLow);
    InizailizeSpiBus(0x00);
    ASSERT_EQ(GetADC(), -1.0);
    const std::uint8_t before = App.DataShadow;
    log->Clear();
    SetDAC(1.0);
    for (std::uint8_t w : log->DataWrites()) EXPECT_EQ(w & SPI_ADC_CS, 0);
    EXPECT_EQ(DecodeDac(log->DataWrites()).code, 1638);
    ExpectBusTiming(*log, before);
}

struct AdcCase {
    const char* name;
    std::vector<std::uint8_t> status;
    double volts;
    int statusReads;
};

void PrintTo(const AdcCase& c, std::ostream* out) { *out << c.name; }

class AdcSampleTest : public ::testing::TestWithParam<AdcCase> {};

TEST_P(AdcSampleTest, ReadsTheCodeInVolts) {
    const AdcCase& c = GetParam();
    auto log = pinwork_test::UseRecordingPort();
    log->ScriptStatus(c.status, kMisoLow);
    InizailizeSpiBus(0x00);
    EXPECT_EQ(GetADC(), c.volts);
    EXPECT_EQ(log->Count(Access::kReadStatus), c.statusReads);
    ExpectBusTiming(*log, 0x00);
}

std::vector<AdcCase> AdcCases() {
    std::vector<AdcCase> cases = {
        {"AllOnes", AdcFrame(0, 4095), 2.4993896484375, 13},
        {"ReadyThenZeros", AdcFrame(0, 0), 0.0, 13},
        {"TopBitOnly", AdcFrame(0, 2048), 1.25, 13},
        {"BottomBitOnly", AdcFrame(0, 1), 0.0006103515625, 13},
        {"ReadyOnPoll1001", AdcFrame(1000, 0x123), 2.5 * 0x123 / 4096.0, 1013},
        {"OtherStatusBitsIgnored", AdcFrame(7, 0x6A9, 0x0F, 0xF7), 2.5 * 0x6A9 / 4096.0, 20},
        {"BusyBitIgnored", AdcFrame(0, 0x801, 0x88, 0x80), 1.25 + 0.0006103515625, 13},
        {"NeverReady", {}, -1.0, 1001},
    };
    AdcCase always{"LineAlwaysHigh", {}, 2.4993896484375, 13};
    always.status.assign(13, 0xFF);
    cases.push_back(always);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, AdcSampleTest, ::testing::ValuesIn(AdcCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct DacCase {
    const char* name;
    double request;
    int code;
    double result;
};

constexpr DacCase kDacCases[] = {
    {"FullScale", 2.5, 0xFFF, 2.4993896484375},
    {"AboveFullScale", 3.0, 0xFFF, 2.4993896484375},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0xFFF, 2.4993896484375},
    {"TopAdcReading", 2.4993896484375, 0xFFE, 2.498779296875},
    {"TwoVolts", 2.0, 0xCCC, 1.99951171875},
    {"JustAboveHalf", 1.2505, 0x800, 1.25},
    {"Half", 1.25, 0x7FF, 1.2493896484375},
    {"OneVolt", 1.0, 0x666, 0.999755859375},
    {"HalfVolt", 0.5, 0x333, 0.4998779296875},
    {"OneMillivolt", 0.001, 0x001, 0.0006103515625},
    {"BelowOneStep", 0.0006, 0x000, 0.0},
    {"Negative", -0.5, 0x000, 0.0},
};

void PrintTo(const DacCase& c, std::ostream* out) { *out << c.name; }

class DacTest : public ::testing::TestWithParam<DacCase> {};

TEST_P(DacTest, SendsTheCodeInFortyWrites) {
    const DacCase& c = GetParam();
    auto log = pinwork_test::UseRecordingPort();
    InizailizeSpiBus(0x03);
    log->Clear();
    EXPECT_EQ(SetDAC(c.request), c.result);
    const auto writes = log->DataWrites();
    EXPECT_EQ(log->accesses.size(), 40u);
    ASSERT_EQ(writes.size(), 40u);
    const DacFrame frame = DecodeDac(writes);
    EXPECT_EQ(frame.edges, 12);
    EXPECT_EQ(frame.code, c.code);
    // The bus is idle again, but for MOSI, which keeps bit 0 of the code.
    const std::uint8_t mosi = (c.code & 1) ? SPI_MOSI : 0;
    EXPECT_EQ(writes.back(), 0x93 | mosi);
    EXPECT_EQ(writes[writes.size() - 2], 0x13 | mosi);  // clock low before the select rises
    EXPECT_EQ(App.DataShadow, 0x93 | mosi);
    ExpectBusTiming(*log, 0x93);
}

INSTANTIATE_TEST_SUITE_P(Table, DacTest, ::testing::ValuesIn(kDacCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
