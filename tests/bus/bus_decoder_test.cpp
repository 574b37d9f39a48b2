// The frame decoder against hand-made line sequences (each one a fault a program could make
// on the wire) and against the bench's converter models driven by the program's own ADC read
// and DAC write.
#include <gtest/gtest.h>

#include <vector>

#include "bench/bench.h"
#include "platform/bus/bus_decoder.h"
#include "platform/bus/bus_recorder.h"
#include "platform/io.h"
#include "spi/spi.h"
#include "support/recording_port.h"

namespace {

constexpr std::uint8_t kIdle = SPI_ADC_CS | SPI_DAC_CS;  // both deselected, clock and MOSI low

// Builds line sequences the way a bit-banging master makes them, one access at a time.
struct Wire {
    std::vector<BusAccess> accesses;
    std::uint8_t data = kIdle;

    void Write(std::uint8_t value) {
        data = value;
        accesses.push_back({BusOp::kDataWrite, value});
    }
    void Set(std::uint8_t mask, bool high) { Write(high ? (data | mask) : (data & ~mask)); }
    void Read(bool miso) {
        accesses.push_back({BusOp::kStatusRead, static_cast<std::uint8_t>(miso ? SPI_MISO : 0)});
    }

    // `bits` rising edges with MOSI set from `code` (most significant of `bits` first).
    void DacFrame(int code, int bits) {
        Set(SPI_DAC_CS, false);
        for (int i = bits - 1; i >= 0; --i) {
            Set(SPI_CLK, false);
            Set(SPI_MOSI, (code >> i) & 1);
            Set(SPI_CLK, true);
        }
        Set(SPI_CLK, false);
        Set(SPI_DAC_CS, true);
    }
    // Selects the ADC, reads `busy` zeros and a one, then `pulses` clock pulses each read
    // high from `code`; deselects unless `stayLow`.
    void AdcFrame(int busy, int code, int pulses, bool readyPulse = true) {
        Set(SPI_ADC_CS, false);
        for (int i = 0; i < busy; ++i) Read(false);
        Read(true);
        if (readyPulse) {
            Set(SPI_CLK, true);
            Set(SPI_CLK, false);
        }
        for (int i = 0; i < pulses; ++i) {
            Set(SPI_CLK, true);
            Read(i < 12 && ((code >> (11 - i)) & 1));  // past the word the ADC sends zeros
            Set(SPI_CLK, false);
        }
        Set(SPI_ADC_CS, true);
    }
    std::vector<BusFrame> Decode() const {
        std::vector<BusAccess> all{{BusOp::kDataWrite, kIdle}};
        all.insert(all.end(), accesses.begin(), accesses.end());
        return DecodeAccesses(all);
    }
};

TEST(BusDecoder, DacFramesOfEveryLength) {
    struct Case {
        int code;
        int bits;
        FrameOutcome outcome;
        int decoded;  // the last 12 bits shifted in, as the DAC latches them
    };
    const Case cases[] = {
        {0x666, 12, FrameOutcome::kWord, 0x666},
        {0xFFF, 12, FrameOutcome::kWord, 0xFFF},
        {0x000, 12, FrameOutcome::kWord, 0x000},
        {0x555, 11, FrameOutcome::kShort, 0x555},  // a bit forgotten: the word is off by one
        {0x1ABC, 13, FrameOutcome::kLong, 0xABC},  // one too many: the first falls out
        {0, 0, FrameOutcome::kShort, 0},
    };
    for (const Case& c : cases) {
        Wire wire;
        wire.DacFrame(c.code, c.bits);
        const std::vector<BusFrame> frames = wire.Decode();
        ASSERT_EQ(frames.size(), 1u) << c.bits;
        EXPECT_EQ(frames[0].converter, BusConverter::kDac);
        EXPECT_EQ(frames[0].outcome, c.outcome) << c.bits;
        EXPECT_EQ(frames[0].bits, c.bits);
        EXPECT_EQ(frames[0].code, c.decoded) << c.bits;
        EXPECT_FALSE(frames[0].bothSelected);
    }
}

TEST(BusDecoder, AdcReadyWaitCodeAndTimeouts) {
    struct Case {
        int busy;
        int pulses;
        bool readyPulse;
        FrameOutcome outcome;
        int code;
    };
    const Case cases[] = {
        {0, 12, true, FrameOutcome::kWord, 0xA5D},
        {1000, 12, true, FrameOutcome::kWord, 0xA5D},
        {3, 11, true, FrameOutcome::kShort, 0xA5C},  // deselected a bit early: low bit missing
        {3, 13, true, FrameOutcome::kLong, 0xA5D},
        // A master that forgets the ready pulse: its first data pulse is taken as the ready
        // pulse, and the word comes out shifted and a bit short.
        {3, 12, false, FrameOutcome::kShort, 0x4BA},
    };
    for (const Case& c : cases) {
        Wire wire;
        wire.AdcFrame(c.busy, 0xA5D, c.pulses, c.readyPulse);
        const std::vector<BusFrame> frames = wire.Decode();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].converter, BusConverter::kAdc);
        EXPECT_EQ(frames[0].outcome, c.outcome) << c.busy << " " << c.pulses;
        EXPECT_EQ(frames[0].polls, c.busy + 1);
        EXPECT_EQ(frames[0].code, c.code) << std::hex << frames[0].code;
    }
}

TEST(BusDecoder, AnAdcNeverReadyIsATimeoutWhereverTheMasterGivesUp) {
    // Given up and deselected.
    Wire deselected;
    deselected.Set(SPI_ADC_CS, false);
    for (int i = 0; i < 1001; ++i) deselected.Read(false);
    deselected.Set(SPI_ADC_CS, true);
    // Given up with the ADC still selected, then a DAC frame clocked over it.
    Wire leftSelected;
    leftSelected.Set(SPI_ADC_CS, false);
    for (int i = 0; i < 1001; ++i) leftSelected.Read(false);
    leftSelected.DacFrame(0x333, 12);
    leftSelected.Set(SPI_ADC_CS, true);

    const std::vector<BusFrame> a = deselected.Decode();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].outcome, FrameOutcome::kTimeout);
    EXPECT_EQ(a[0].polls, 1001);

    const std::vector<BusFrame> b = leftSelected.Decode();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].converter, BusConverter::kAdc);
    EXPECT_EQ(b[0].outcome, FrameOutcome::kTimeout);
    EXPECT_EQ(b[0].polls, 1001);
    EXPECT_TRUE(b[0].bothSelected);
    EXPECT_EQ(b[1].converter, BusConverter::kDac);
    EXPECT_EQ(b[1].code, 0x333);
    EXPECT_TRUE(b[1].bothSelected);
}

TEST(BusDecoder, EdgesThatComeWithASelectOrBeforeTheLinesAreKnownCountForNothing) {
    // The clock rises in the same write that selects the DAC, and falls with the deselect.
    std::vector<BusAccess> accesses = {
        {BusOp::kDataWrite, kIdle},
        {BusOp::kDataWrite, SPI_ADC_CS | SPI_CLK | SPI_MOSI},
        {BusOp::kDataWrite, kIdle},
    };
    std::vector<BusFrame> frames = DecodeAccesses(accesses);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bits, 0);
    // A record that starts inside a frame: the first write only makes the lines known.
    accesses = {{BusOp::kDataWrite, SPI_ADC_CS},
                {BusOp::kDataWrite, SPI_ADC_CS | SPI_CLK},
                {BusOp::kDataWrite, kIdle}};
    EXPECT_TRUE(DecodeAccesses(accesses).empty());
}

// --- against the bench models, through the program's own bus procedures ---

struct BenchRun {
    std::shared_ptr<BusRecorder> recorder = std::make_shared<BusRecorder>();
    BenchRun() {
        bench::TheBoard().Reset();
        recorder->SetRecording(true);
        pinwork_test::UsePort(RecordPort(bench::OpenBenchPort(bench::TheBoard()), recorder));
    }
    ~BenchRun() { ClosePort(); }
    std::vector<BusFrame> Decode() const {
        std::vector<BusAccess> all;
        for (std::uint64_t s = recorder->begin(); s < recorder->end(); ++s)
            all.push_back(recorder->at(s));
        return DecodeAccesses(all);
    }
};

TEST(BusDecoderOnTheBench, DecodesWhatTheConvertersTookAndGave) {
    const double requests[] = {0.0, 0.001, 0.5, 1.0, 1.25, 1.2505, 2.0, 2.4993896484375, 2.5};
    for (double volts : requests) {
        BenchRun run;
        bench::TheBoard().SetAdcInputVolts(volts * 0.9);
        InizailizeSpiBus(0x05);
        const double adc = GetADC();
        SetDAC(volts);
        const std::vector<BusFrame> frames = run.Decode();
        ASSERT_EQ(frames.size(), 2u) << volts;
        EXPECT_EQ(frames[0].converter, BusConverter::kAdc);
        EXPECT_EQ(frames[0].outcome, FrameOutcome::kWord);
        EXPECT_EQ(frames[0].Volts(), adc) << volts;
        EXPECT_EQ(frames[1].converter, BusConverter::kDac);
        EXPECT_EQ(frames[1].outcome, FrameOutcome::kWord);
        EXPECT_EQ(frames[1].code, bench::TheBoard().dacCode()) << volts;
        EXPECT_EQ(frames[1].Volts(), bench::TheBoard().DacVolts());
    }
}

TEST(BusDecoderOnTheBench, ReadyWaitFollowsTheConversionTime) {
    for (int reads : {0, 1, 3, 999, 1000, 1001, 5000}) {
        BenchRun run;
        bench::TheBoard().SetAdcConversionReads(reads);
        InizailizeSpiBus(0);
        const double adc = GetADC();
        const std::uint64_t readEnd = run.recorder->end();
        InizailizeSpiBus(0);  // the next tick: a timed-out read ends at its deselect
        const std::vector<BusFrame> frames = run.Decode();
        ASSERT_EQ(frames.size(), 1u) << reads;
        const BusFrame& f = frames[0];
        // The status reads the program made before it started clocking, counted apart.
        const std::uint64_t waitEnd = f.outcome == FrameOutcome::kTimeout ? readEnd : f.dataBegin;
        int statusReads = 0;
        for (std::uint64_t s = f.begin; s < waitEnd; ++s) {
            statusReads += run.recorder->at(s).op == BusOp::kStatusRead ? 1 : 0;
        }
        EXPECT_EQ(f.polls, statusReads) << reads;
        EXPECT_EQ(f.outcome == FrameOutcome::kTimeout, adc == -1.0) << reads;
        if (adc == -1.0) {
            EXPECT_EQ(f.polls, ADC_READY_LIMIT + 1);
        }
    }
}

TEST(BusDecoderOnTheBench, ConverterFaultsShowOnTheLines) {
    {
        BenchRun run;
        bench::TheBoard().SetAdcFault(bench::AdcFault::kAbsent);  // pin 15 floats high
        InizailizeSpiBus(0);
        GetADC();
        const std::vector<BusFrame> frames = run.Decode();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].polls, 1);
        EXPECT_EQ(frames[0].code, 0xFFF);
    }
    {
        BenchRun run;
        bench::TheBoard().SetAdcFault(bench::AdcFault::kDead);  // stuck low: never ready
        InizailizeSpiBus(0);
        EXPECT_EQ(GetADC(), -1.0);
        SetDAC(1.0);
        InizailizeSpiBus(0);
        const std::vector<BusFrame> frames = run.Decode();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].outcome, FrameOutcome::kTimeout);
        EXPECT_EQ(frames[0].polls, ADC_READY_LIMIT + 1);
        EXPECT_EQ(frames[1].code, bench::TheBoard().dacCode());
        EXPECT_TRUE(frames[1].bothSelected);
    }
}

}  // namespace
