// The two converters of the bench, as the port's data lines drive them. Internal to the bench.
//
// Both see the lines after every write of the data register. A clock edge counts only while
// the chip select was low before the write and is still low after it: a write that selects or
// deselects a chip gives it no clock edge, as the select's set-up time on a real part would.
#pragma once

#include <cstdint>

namespace bench {

// What a converter does with a line it may drive.
enum class Drive { kReleased, kLow, kHigh };

// A 12-bit serial ADC with an end-of-conversion flag on its data output.
//   chip select falls   -> samples its input and starts converting; output low
//   N status reads      -> conversion done; output high (ready, also the leading bit)
//   falling clock edge k (k = 1..12 after ready) -> data bit 12 - k on the output, MSB first
//   falling edges after the 12th -> output low
//   chip select rises   -> aborts whatever it does; output released
class AdcModel {
public:
    static constexpr int kDefaultConversionReads = 3;

    void Reset();  // deselected, idle; the conversion time stays as set
    void SetConversionReads(int reads) { conversionReads_ = reads < 0 ? 0 : reads; }
    // The lines after a data write, and the input the ADC would sample at a select.
    void OnLines(bool csHigh, bool clkHigh, double inputVolts);
    // A read of the status register: the busy converter counts it as time passing.
    void OnStatusRead();
    Drive Output() const;

    int pulsesAfterReady() const { return pulsesAfterReady_; }
    // The code a conversion of `volts` gives: floor(volts / 2.5 * 4096), limited to 0..4095.
    static int CodeFor(double volts);

private:
    enum class State { kDeselected, kConverting, kShifting };

    State state_ = State::kDeselected;
    bool csHigh_ = true;
    bool clkHigh_ = false;
    int conversionReads_ = kDefaultConversionReads;
    int readsLeft_ = 0;
    int code_ = 0;
    int fallingEdges_ = 0;      // falling clock edges since ready
    int pulsesAfterReady_ = 0;  // rising clock edges since ready, kept after the frame ends
};

// A 12-bit DAC with a plain shift register: bits shift in on rising clock edges while the
// chip is selected; the rise of the chip select latches the last 12 bits shifted in.
class DacModel {
public:
    void Reset();
    void OnLines(bool csHigh, bool clkHigh, bool mosiHigh);

    int code() const { return code_; }
    int latchCount() const { return latchCount_; }
    int bitsInLastFrame() const { return bitsInFrame_; }

private:
    bool csHigh_ = true;
    bool clkHigh_ = false;
    std::uint32_t shift_ = 0;   // keeps its bits across frames, as a real shift register does
    int bitsInFrame_ = 0;
    int code_ = 0;
    int latchCount_ = 0;
};

}  // namespace bench
