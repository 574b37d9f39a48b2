// The recorder passes every access through unchanged, keeps the last ones in a ring and the
// ticks among them; the timeline over it picks what the waveform shows and dates the frames.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/bus/bus_export.h"
#include "platform/bus/bus_recorder.h"
#include "platform/bus/bus_timeline.h"
#include "platform/io.h"
#include "spi/spi.h"
#include "support/recording_port.h"

namespace {

using namespace std::chrono_literals;
using pinwork_test::Access;
using pinwork_test::PortLog;
using pinwork_test::RecordingPort;

// Sequence numbers, not ring slots: begin() is the oldest access still held and end() is one past
// the newest, so an empty recorder gives an empty vector.
std::vector<BusAccess> Held(const BusRecorder& r) {
    std::vector<BusAccess> out;
    for (std::uint64_t s = r.begin(); s < r.end(); ++s) out.push_back(r.at(s));
    return out;
}

// The same accesses through a backend, and the bytes its reads returned.
std::vector<std::uint8_t> Exercise(PortBackend& port) {
    // Six accesses, of which the four reads each add a byte, in call order. The recording test
    // below lists its expected operations in this same order, so a change here must be made there
    // too.
    std::vector<std::uint8_t> read;
    port.WriteData(0x90);
    read.push_back(port.ReadStatus());
    port.WriteControl(0x04);
    read.push_back(port.ReadData());
    read.push_back(port.ReadControl());
    read.push_back(port.ReadStatus());
    return read;
}

TEST(BusRecorder, PassesEveryAccessThroughAndRecordsItInOrder) {
    for (bool recording : {false, true}) {
        // The reference run: a bare port with the same status script as the recorded one, so any
        // difference in the bytes read or in the log comes from the recorder.
        auto plainLog = std::make_shared<PortLog>();
        plainLog->ScriptStatus({0x5A, 0xA5}, 0x00);
        RecordingPort plain(plainLog);
        const std::vector<std::uint8_t> plainReads = Exercise(plain);

        auto log = std::make_shared<PortLog>();
        log->ScriptStatus({0x5A, 0xA5}, 0x00);
        auto recorder = std::make_shared<BusRecorder>();
        recorder->SetRecording(recording);
        std::unique_ptr<PortBackend> port =
            RecordPort(std::make_unique<RecordingPort>(log), recorder);
        EXPECT_EQ(Exercise(*port), plainReads);
        EXPECT_EQ(log->accesses, plainLog->accesses) << "the recorder made accesses of its own";

        if (!recording) {
            // An access passed through with recording off takes no sequence number.
            EXPECT_EQ(recorder->end(), 0u);
            continue;
        }
        const std::vector<BusAccess> held = Held(*recorder);
        ASSERT_EQ(held.size(), log->accesses.size());
        const BusOp ops[] = {BusOp::kDataWrite, BusOp::kStatusRead,  BusOp::kControlWrite,
                             BusOp::kDataRead,  BusOp::kControlRead, BusOp::kStatusRead};
        for (std::size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(held[i].op, ops[i]) << i;
            EXPECT_EQ(held[i].value, log->accesses[i].value) << i;
        }
    }
}

TEST(BusRecorder, KeepsTheLastAccessesAndTheTicksAmongThem) {
    BusRecorder r(6);  // rounded up to 8
    r.SetRecording(true);
    const auto t0 = BusClock::now();
    for (int i = 0; i < 20; ++i) {
        // Marked before the access is recorded, so a tick's seq is that of its first access: 0, 5,
        // 10 and 15 here.
        if (i % 5 == 0) r.MarkTick(t0 + i * 1ms);
        r.Record(BusOp::kDataWrite, static_cast<std::uint8_t>(i));
    }
    r.MarkTick(t0 + 30ms);
    r.MarkTick(t0 + 40ms);  // no access since the last mark: it moves that one on
    EXPECT_EQ(r.end(), 20u);
    // Twenty accesses in a ring of 8 leave 12 to 19. The tick at 5 covers 5 to 9, all overwritten,
    // and is dropped; the one at 10 still has 12 to 14.
    EXPECT_EQ(r.begin(), 12u);
    EXPECT_EQ(r.at(12).value, 12);
    EXPECT_EQ(r.at(19).value, 19);
    ASSERT_EQ(r.ticks().size(), 3u);  // 10 (began before the oldest access held), 15, 20
    EXPECT_EQ(r.ticks()[0].seq, 10u);
    EXPECT_EQ(r.ticks()[1].seq, 15u);
    EXPECT_EQ(r.ticks()[2].seq, 20u);
    EXPECT_EQ(r.ticks()[2].time, t0 + 40ms);
}

TEST(BusRecorder, OuterDecoratorSeesTheAccessesOfTheInnerOne) {
    auto inner = std::make_shared<BusRecorder>();
    auto outer = std::make_shared<BusRecorder>();
    inner->SetRecording(true);
    outer->SetRecording(true);
    SetPortDecorator(
        [inner](std::unique_ptr<PortBackend> p) { return RecordPort(std::move(p), inner); });
    // Added over the first decorator, so this recorder wraps the inner one and an access passes
    // through it first.
    AddPortDecorator(
        [outer](std::unique_ptr<PortBackend> p) { return RecordPort(std::move(p), outer); });
    SetPortFactory([](std::uint16_t) {
        PortOpenResult r;
        r.port = std::make_unique<RecordingPort>(std::make_shared<PortLog>());
        return r;
    });
    char reason[200];
    ASSERT_EQ(OpenPort(0x378, reason, sizeof reason), PORT_OK);
    outp(0x378, 0x12);
    inp(0x379);
    outp(0x37A, 0x04);
    ClosePort();
    // The decorators and the factory are global and would otherwise apply to ports opened by later
    // tests.
    SetPortDecorator(nullptr);
    SetPortFactory(nullptr);
    // Three accesses were made through the port, so neither opening nor closing it added one.
    ASSERT_EQ(outer->end(), 3u);
    ASSERT_EQ(inner->end(), 3u);
    for (std::uint64_t s = 0; s < 3; ++s) {
        EXPECT_EQ(outer->at(s).op, inner->at(s).op);
        EXPECT_EQ(outer->at(s).value, inner->at(s).value);
    }
}

TEST(BusRecorder, GoesOnAndOffTheOpenPortWithoutAnAccessOfItsOwn) {
    auto log = std::make_shared<PortLog>();
    auto recorder = std::make_shared<BusRecorder>();
    InstallPort(0x378, std::make_unique<RecordingPort>(log));
    // Off, the decorator leaves a port opened as it is.
    PortBackend* plain = new RecordingPort(log);
    // The returned pointer owns the port and frees it at the end of this statement; plain must not
    // be used after it.
    EXPECT_EQ(RecordWhileOn(recorder)(std::unique_ptr<PortBackend>(plain)).get(), plain);

    StartRecording(recorder);
    StartRecording(recorder);  // once on the port, however often it is started
    outp(0x378, 0x11);
    inp(0x379);
    StopRecording(recorder);
    // Made while stopped: it reaches the port, so the log ends with four accesses, but the
    // recorder has three and its numbering goes on without a hole.
    outp(0x378, 0x22);
    StartRecording(recorder);
    outp(0x37A, 0x04);
    ClosePort();

    ASSERT_EQ(recorder->end(), 3u);
    EXPECT_EQ(recorder->at(0).op, BusOp::kDataWrite);
    EXPECT_EQ(recorder->at(0).value, 0x11);
    EXPECT_EQ(recorder->at(1).op, BusOp::kStatusRead);
    EXPECT_EQ(recorder->at(2).op, BusOp::kControlWrite);
    const std::vector<pinwork_test::PortAccess> program = {{Access::kWriteData, 0x11},
                                                           {Access::kReadStatus, 0xFF},
                                                           {Access::kWriteData, 0x22},
                                                           {Access::kWriteControl, 0x04}};
    EXPECT_EQ(log->accesses, program);
}

// A converter-mode tick and a register-mode tick, as the operator panel's timer makes them.
void ConverterTick(BusRecorder& r, BusClock::time_point when, bool ready = true) {
    // With ready set, the tick is 84 accesses and holds an ADC and a DAC word; without it, 44
    // accesses, an ADC time-out after two polls and the DAC word.
    r.MarkTick(when);
    auto w = [&](std::uint8_t v) { r.Record(BusOp::kDataWrite, v); };
    auto s = [&](bool miso) { r.Record(BusOp::kStatusRead, miso ? SPI_MISO : 0); };
    w(0x90);
    w(0x80);  // ADC selected
    s(false);
    s(ready);
    if (ready) {
        for (int i = 0; i < 13; ++i) {
            w(0xA0);
            s(i % 2 == 0);
            w(0x80);
        }
        // Going from 0x80 to 0x90 sets bit 4 and ends the ADC's selection. When the ADC is not
        // ready this write is skipped, and bit 4 is set only by the first DAC write, 0x10.
        w(0x90);
    }
    // Each round raises the data bit (0x50) and then the clock (0x70); the next 0x10 drops both.
    // The data bit is high at all twelve clocks, hence 0xFFF. Bit 7 stays clear until 0xD0 closes
    // the frame.
    for (int i = 0; i < 12; ++i) {
        w(0x10);
        w(0x50);
        w(0x70);
    }  // DAC frame, code 0xFFF
    w(0x50);
    w(0xD0);
    s(true);
    r.Record(BusOp::kControlWrite, 0x00);
}
void RegisterTick(BusRecorder& r, BusClock::time_point when) {
    r.MarkTick(when);
    // One data write sets all eight data lines but clocks no word, so this tick yields no frame.
    r.Record(BusOp::kDataWrite, 0x55);
    r.Record(BusOp::kStatusRead, 0x78);
    r.Record(BusOp::kControlWrite, 0x00);
}

TEST(BusTimeline, ShowsTheLastTickWithAFrameElseTheLastAccesses) {
    BusRecorder r;
    r.SetRecording(true);
    BusTimeline timeline;
    const auto t0 = BusClock::now();
    ConverterTick(r, t0);
    ConverterTick(r, t0 + 100ms);
    const std::uint64_t lastTick = r.ticks().back().seq;
    // Pull returns the frames newly decoded: an ADC and a DAC word for each of the two ticks.
    EXPECT_EQ(timeline.Pull(r, t0 + 150ms), 4u);
    // A tick with a frame is shown whole, here 84 accesses, although only 10 were asked for.
    EXPECT_EQ(timeline.Shown(10).begin, lastTick);
    EXPECT_EQ(timeline.Shown(10).end, r.end());

    // Fifteen accesses without a frame. The earlier converter ticks no longer decide what is
    // shown, and the view falls back to the last 10 accesses.
    for (int i = 0; i < 5; ++i) RegisterTick(r, t0 + 200ms + i * 100ms);
    EXPECT_EQ(timeline.Pull(r, t0 + 700ms), 0u);
    EXPECT_EQ(timeline.Shown(10).size(), 10u);
    EXPECT_EQ(timeline.Shown(10).end, r.end());
    // A count larger than what is kept is cut to the oldest access kept.
    EXPECT_EQ(timeline.Shown(100000).begin, timeline.keptBegin());
}

TEST(BusTimeline, DatesFramesByTheirTickAndKeepsTheLevelsBeforeTheShownAccesses) {
    BusRecorder r;
    r.SetRecording(true);
    BusTimeline timeline(64);  // less than two ticks kept
    const auto t0 = BusClock::now();
    ConverterTick(r, t0);
    ConverterTick(r, t0 + 100ms, /*ready=*/false);
    timeline.Pull(r, t0 + 500ms);
    // The two ticks make 84 + 44 = 128 accesses, more than the timeline keeps, yet the frames of
    // the first tick remain in samples().
    ASSERT_EQ(timeline.samples().size(), 4u);
    EXPECT_EQ(timeline.samples()[0].time, t0);
    EXPECT_EQ(timeline.samples()[2].time, t0 + 100ms);
    EXPECT_EQ(timeline.samples()[2].frame.outcome, FrameOutcome::kTimeout);
    EXPECT_EQ(timeline.Latest(BusConverter::kAdc)->frame.outcome, FrameOutcome::kTimeout);
    EXPECT_EQ(timeline.Latest(BusConverter::kDac)->frame.code, 0xFFF);

    ASSERT_GT(timeline.keptBegin(), 0u);
    const BusLevels before = timeline.LevelsBefore(timeline.keptBegin());
    EXPECT_EQ(before.dataKnown, 0xFF);
    // This holds only if the access just before the kept ones is a data write, as 43 to 81 are.
    // With exactly 64 of 128 kept, it is number 63, a 0x50. The timeline has dropped it, so it is
    // read from the recorder.
    EXPECT_EQ(before.data, r.at(timeline.keptBegin() - 1).value);
}

TEST(BusTimeline, AGapInTheRecordMakesTheLinesUnknownAgain) {
    BusRecorder r(16);
    r.SetRecording(true);
    BusTimeline timeline;
    const auto t0 = BusClock::now();
    RegisterTick(r, t0);
    timeline.Pull(r, t0);
    EXPECT_EQ(timeline.LevelsBefore(timeline.end()).dataKnown, 0xFF);
    // The first pull ended at 3. Forty more accesses bring the end to 43 and the oldest held to
    // 27, so 3 to 26 are lost before the next pull.
    for (int i = 0; i < 40; ++i) r.Record(BusOp::kStatusRead, 0x78);
    timeline.Pull(r, t0);
    EXPECT_EQ(timeline.gaps(), 1u);
    EXPECT_EQ(timeline.keptBegin(), r.begin());
    // A lost access may have changed the data lines, so the 0x55 from before the gap no longer
    // counts. The accesses after it are all status reads, which make only the status lines known.
    EXPECT_EQ(timeline.LevelsBefore(timeline.end()).dataKnown, 0);
    EXPECT_EQ(timeline.LevelsBefore(timeline.end()).statusKnown, 0xFF);
}

TEST(BusTimeline, CsvHasOneRowPerFrameAndLeavesTheCodeOfATimeoutEmpty) {
    BusRecorder r;
    r.SetRecording(true);
    BusTimeline timeline;
    const auto t0 = BusClock::now();
    ConverterTick(r, t0);
    ConverterTick(r, t0 + 250ms, false);
    timeline.Pull(r, t0 + 300ms);
    const BusFrame adc = timeline.samples()[0].frame;
    char first[128];
    // Seventeen significant digits identify a double exactly, so the row matches only if the
    // export prints the voltage in the same full form.
    std::snprintf(first, sizeof first, "0.000,adc,word,12,%d,%d,%.17g\n", adc.polls, adc.code,
                  adc.Volts());
    const std::string csv = SamplesCsv(timeline.samples());
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
              "time_s,converter,outcome,bits,ready_polls,code,volts\n");
    EXPECT_NE(csv.find(first), std::string::npos) << csv;
    // Times count from the first tick, not from the pull at 300 ms. Two polls were made, no bits
    // clocked, and both code and volts stay empty.
    EXPECT_NE(csv.find("0.250,adc,timeout,0,2,,\n"), std::string::npos) << csv;
    // A DAC word has no ready polls, so that field is empty. 4095 × 2.5 / 4096 is exactly
    // 2.4993896484375.
    EXPECT_NE(csv.find("0.250,dac,word,12,,4095,2.4993896484375\n"), std::string::npos) << csv;
}

}  // namespace
