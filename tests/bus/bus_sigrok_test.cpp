// The frame decoder and sigrok-cli's SPI decoder on the same bench run: the words must agree,
// both on the line trace written as the run went and on the bus view's own VCD export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/state.h"
#include "backends/temp_dir.h"
#include "bench/bench.h"
#include "platform/bus/bus_export.h"
#include "platform/bus/bus_recorder.h"
#include "platform/bus/bus_timeline.h"
#include "platform/io.h"
#include "platform/io/trace_port.h"
#include "spi/spi.h"

namespace {

constexpr std::uint16_t kBase = 0x378;
constexpr const char* kDacDecoder =
    "spi:clk=clk:mosi=mosi:cs=dac_cs:cs_polarity=active-low:wordsize=12:cpol=0:cpha=0";
// The ready bit and the 12-bit code, MISO taken at the falling edge (see the README).
constexpr const char* kAdcDecoder =
    "spi:clk=clk:miso=miso:cs=adc_cs:cs_polarity=active-low:wordsize=13:cpol=0:cpha=1";

bool HaveSigrok() {
    return std::system("sigrok-cli --version > /dev/null 2>&1") == 0;
}

std::vector<unsigned> Sigrok(const std::string& vcd, const char* decoder, const char* annotation,
                             std::string* output) {
    const std::string command = std::string("sigrok-cli -I vcd -i '") + vcd + "' -P " + decoder +
                                " -A spi=" + annotation + " 2>&1";
    *output = command + "\n";
    std::vector<unsigned> words;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return words;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        *output += line;
        unsigned word = 0;
        if (std::sscanf(line, "spi-1: %x", &word) == 1) words.push_back(word);
    }
    pclose(pipe);
    return words;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Decoded {
    std::vector<unsigned> dac;
    std::vector<unsigned> adc;  // as sigrok shows a 13-bit ADC frame: the ready bit, the code
};

// Our words, as sigrok shows them; `timeouts` counts the ADC frames that never read ready.
Decoded Ours(const BusTimeline& timeline, int* timeouts) {
    Decoded d;
    for (const BusSample& s : timeline.samples()) {
        const BusFrame& f = s.frame;
        if (f.outcome == FrameOutcome::kTimeout) {
            ++*timeouts;
            continue;
        }
        EXPECT_EQ(f.outcome, FrameOutcome::kWord);
        if (f.converter == BusConverter::kDac)
            d.dac.push_back(static_cast<unsigned>(f.code));
        else
            d.adc.push_back(0x1000u | static_cast<unsigned>(f.code));
    }
    return d;
}

struct BenchCase {
    const char* name;
    int conversionReads;
    double adcVolts;  // negative: the DAC loopback
    bench::AdcFault fault;
};

class BusDecoderAgainstSigrok : public ::testing::TestWithParam<BenchCase> {};

// One converter-mode tick per request, with the recorder outside the trace as the panel
// program stacks them; the words of both decoders on the trace and on the view's export.
TEST_P(BusDecoderAgainstSigrok, SameWordsOnTheTraceAndOnTheExport) {
    if (!HaveSigrok()) {
        GTEST_SKIP() << "sigrok-cli is not installed (apt-get install sigrok-cli)";
    }
    const BenchCase& c = GetParam();
    TempDir dir;
    const std::string traced = (dir.path() / "run.vcd").string();
    const std::string exported = (dir.path() / "export.vcd").string();
    auto recorder = std::make_shared<BusRecorder>();
    recorder->SetRecording(true);
    BusTimeline timeline;
    const double requests[] = {2.0, 0.5, 1.25, 2.5, 0.001, 0.0, 1.7};
    {
        std::string error;
        auto trace = OpenVcdTrace(traced, &error);
        ASSERT_TRUE(trace) << error;
        bench::Board& board = bench::TheBoard();
        board.Reset();
        board.SetAdcConversionReads(c.conversionReads);
        if (c.adcVolts >= 0) board.SetAdcInputVolts(c.adcVolts);
        board.SetAdcFault(c.fault);
        InstallPort(kBase, RecordPort(TracePort(bench::OpenBenchPort(board), trace), recorder));
        App.LptBase = kBase;
        App.StatusPort = kBase + 1;
        App.ControlPort = kBase + 2;
        for (double volts : requests) {
            recorder->MarkTick(BusClock::now());
            InizailizeSpiBus(0x0A);
            GetADC();
            SetDAC(volts);
        }
        InizailizeSpiBus(0x0A);
        ClosePort();
    }
    timeline.Pull(*recorder, BusClock::now());
    int timeouts = 0;
    const Decoded ours = Ours(timeline, &timeouts);
    const bool dead = c.fault == bench::AdcFault::kDead;
    ASSERT_EQ(ours.dac.size(), std::size(requests));
    EXPECT_EQ(ours.adc.size(), dead ? 0u : std::size(requests));
    EXPECT_EQ(timeouts, dead ? static_cast<int>(std::size(requests)) : 0);

    std::string error;
    ASSERT_TRUE(
        WriteBusVcd(timeline, BusRange{timeline.keptBegin(), timeline.end()}, exported, &error))
        << error;
    for (const std::string& vcd : {traced, exported}) {
        std::string output;
        EXPECT_EQ(Sigrok(vcd, kDacDecoder, "mosi-data", &output), ours.dac) << output;
        // With the ADC never ready, sigrok takes the DAC's clocking, made with the ADC still
        // selected, for ADC words; the decoder here calls those frames time-outs instead.
        if (!dead) {
            EXPECT_EQ(Sigrok(vcd, kAdcDecoder, "miso-data", &output), ours.adc) << output;
        }
    }
    // Started from the same power-on latches, the export is the trace itself.
    EXPECT_EQ(Slurp(exported), Slurp(traced));
}

INSTANTIATE_TEST_SUITE_P(
    Bench, BusDecoderAgainstSigrok,
    ::testing::Values(BenchCase{"Loopback", 3, -1, bench::AdcFault::kNone},
                      BenchCase{"FixedInputSlowConversion", 999, 1.7, bench::AdcFault::kNone},
                      BenchCase{"ImmediateReady", 0, 0.3, bench::AdcFault::kNone},
                      BenchCase{"AdcAbsent", 3, -1, bench::AdcFault::kAbsent},
                      BenchCase{"AdcDead", 3, -1, bench::AdcFault::kDead}),
    [](const ::testing::TestParamInfo<BenchCase>& info) { return std::string(info.param.name); });

}  // namespace
