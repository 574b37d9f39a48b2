// Decodes the converters' SPI frames from the port's lines alone, the way a logic analyzer
// clipped onto the connector would: it sees each access's byte and nothing of the program, so
// a fault in the program's traffic shows up as a frame that is short, long or never ready.
//
// The bus, in the line bits of the port and SPI headers:
//   DAC frame: its chip select low; MOSI taken on each rising clock edge, most significant
//              bit first; the rise of the chip select ends the word (12 bits).
//   ADC frame: its chip select low; status reads until MISO reads 1 (ready); one clock pulse
//              that carries the ready bit, then 12 pulses each with one bit of the code, most
//              significant first. A bit is the MISO level the master read while the clock was
//              high, taken at the falling edge; clocking or deselecting before MISO read 1 is a
//              time-out.
// A clock edge counts only when the chip select is low before and after the write that
// makes it, as the converters' set-up times require.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bus/bus_recorder.h"
#include "spi/spi_lines.h"

// The full scale of both converters on the bus: a code stands for 2.5 V x code / 4096.
inline constexpr double kBusFullScaleVolts = FULL_SCALE_VOLTS;

// The lines as last seen: register bytes, and for each register which bits are known yet.
struct BusLevels {
    std::uint8_t data = 0;
    std::uint8_t status = 0;
    std::uint8_t control = 0;
    std::uint8_t dataKnown = 0;
    std::uint8_t statusKnown = 0;
    std::uint8_t controlKnown = 0;

    void Apply(BusAccess access);
};

enum class BusConverter : std::uint8_t { kDac, kAdc };
enum class FrameOutcome : std::uint8_t {
    kWord,     // exactly 12 data bits
    kTimeout,  // ADC: clocked or deselected without reading ready
    kShort,    // fewer than 12 data bits before the chip select rose
    kLong,     // more than 12 (the DAC keeps the last 12, the ADC gives its first 12)
};

struct BusFrame {
    BusConverter converter = BusConverter::kDac;
    FrameOutcome outcome = FrameOutcome::kWord;
    std::uint64_t begin = 0;      // the access that selected the converter
    std::uint64_t dataBegin = 0;  // ADC: the rising edge of the ready pulse; DAC: = begin
    std::uint64_t end = 0;        // the access that deselected it, or where the time-out showed
    int polls = 0;                // ADC: status reads up to the one that read ready
    int bits = 0;                 // data bits clocked
    int code = 0;                 // the 12-bit word
    bool bothSelected = false;    // the other converter was selected at a clock edge
    std::array<std::uint64_t, 12> sampleAt{};  // where each bit of `code` was taken, MSB first

    double Volts() const;
};

class BusDecoder {
public:
    // Takes access number `seq`; appends the frames that it completes to `done`.
    void Feed(std::uint64_t seq, BusAccess access, std::vector<BusFrame>* done);
    // Forgets everything, as after a gap in the record: the lines are unknown again.
    void Reset() { *this = BusDecoder{}; }
    const BusLevels& levels() const { return levels_; }

private:
    enum class AdcState { kIdle, kWaiting, kShifting, kAborted };

    void OnData(std::uint64_t seq, std::uint8_t before, std::uint8_t after,
                std::vector<BusFrame>* done);
    void OnDac(std::uint64_t seq, std::uint8_t before, std::uint8_t after,
               std::vector<BusFrame>* done);
    void OnAdc(std::uint64_t seq, std::uint8_t before, std::uint8_t after,
               std::vector<BusFrame>* done);
    void OnStatusRead(std::uint8_t status);
    void EndAdc(std::uint64_t seq, std::vector<BusFrame>* done);

    BusLevels levels_;
    bool dacActive_ = false;
    BusFrame dac_;
    AdcState adcState_ = AdcState::kIdle;
    bool adcReady_ = false;
    int adcPulses_ = 0;
    BusFrame adc_;
};

// Decodes a whole sequence of accesses numbered from `first`.
std::vector<BusFrame> DecodeAccesses(const std::vector<BusAccess>& accesses,
                                     std::uint64_t first = 0);
