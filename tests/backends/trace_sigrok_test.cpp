// The line trace read by an independent decoder: a converter-mode run on the bench, traced,
// then decoded by sigrok-cli's SPI decoder. The DAC frames must give the codes that were set
// and the ADC frames the ready bit followed by the code that was read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/state.h"
#include "bench/bench.h"
#include "platform/io.h"
#include "platform/io/trace_port.h"
#include "spi/spi.h"
#include "temp_dir.h"

namespace {

constexpr std::uint16_t kBase = 0x378;

bool HaveSigrok() {
    return std::system("sigrok-cli --version > /dev/null 2>&1") == 0;
}

// Runs sigrok-cli with `decoder` on `vcd` and returns the words of annotation `annotation`.
// sigrok-cli reports a channel name it does not know on stderr and still exits 0, so the
// words are what the test looks at; stderr is kept for the failure message.
std::vector<unsigned> Decode(const std::string& vcd, const std::string& decoder,
                             const std::string& annotation, std::string* output) {
    const std::string command = "sigrok-cli -I vcd -i '" + vcd + "' -P " + decoder + " -A spi=" +
                                annotation + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<unsigned> words;
    if (pipe == nullptr) {
        return words;
    }
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        *output += line;
        unsigned word = 0;
        if (std::sscanf(line, "spi-1: %x", &word) == 1) {
            words.push_back(word);
        }
    }
    pclose(pipe);
    *output = command + "\n" + *output;
    return words;
}

std::string Hex(const std::vector<unsigned>& words) {
    std::ostringstream text;
    for (unsigned w : words) {
        text << std::hex << w << " ";
    }
    return text.str();
}

}  // namespace

TEST(LineTraceDecode, SigrokDecodesTheDacCodesSetAndTheAdcCodesRead) {
    if (!HaveSigrok()) {
        GTEST_SKIP() << "sigrok-cli is not installed (apt-get install sigrok-cli)";
    }
    TempDir dir;
    const std::string vcd = (dir.path() / "bench.vcd").string();
    std::vector<unsigned> dacCodes;
    std::vector<unsigned> adcFrames;
    {
        std::string error;
        auto trace = OpenVcdTrace(vcd, &error);
        ASSERT_TRUE(trace) << error;
        bench::Board& board = bench::TheBoard();
        board.Reset();  // the ADC converts the DAC's output
        InstallPort(kBase, TracePort(bench::OpenBenchPort(board), trace));
        App.LptBase = kBase;
        App.StatusPort = kBase + 1;
        App.ControlPort = kBase + 2;
        // One converter-mode tick per request, as the operator panel's timer makes them.
        for (double volts : {2.0, 0.5, 1.25, 2.5, 0.001}) {
            InizailizeSpiBus(0x0A);
            const double adc = GetADC();
            ASSERT_GE(adc, 0.0) << "the bench ADC never reported ready";
            adcFrames.push_back(0x1000u | static_cast<unsigned>(std::lround(adc / 2.5 * 4096.0)));
            SetDAC(volts);
            dacCodes.push_back(static_cast<unsigned>(board.dacCode()));
        }
        ClosePort();
    }  // the trace is complete once its last owner lets go
    EXPECT_EQ(dacCodes, (std::vector<unsigned>{0xCCC, 0x333, 0x7FF, 0xFFF, 0x001}));

    // DAC: mode 0, data set while the clock is low and taken on its rising edge.
    std::string output;
    const std::vector<unsigned> dac = Decode(
        vcd, "spi:clk=clk:mosi=mosi:cs=dac_cs:cs_polarity=active-low:wordsize=12:cpol=0:cpha=0",
        "mosi-data", &output);
    EXPECT_EQ(dac, dacCodes) << Hex(dac) << "\n" << output;

    // ADC: the trace knows the serial input only at the program's status reads, which come
    // while the clock is high, after each rising edge; a decoder sampling on the falling edge
    // sees exactly what the program read. 13 bits: the ready bit, then the 12-bit code.
    output.clear();
    const std::vector<unsigned> adc = Decode(
        vcd, "spi:clk=clk:miso=miso:cs=adc_cs:cs_polarity=active-low:wordsize=13:cpol=0:cpha=1",
        "miso-data", &output);
    EXPECT_EQ(adc, adcFrames) << Hex(adc) << "\n" << output;
}
