#include "bench/converters.h"

#include <cmath>

#include "spi/spi_lines.h"

namespace bench {

namespace {
constexpr double kFullScaleVolts = FULL_SCALE_VOLTS;
constexpr int kCodes = CONVERTER_STEPS;
constexpr int kBits = CONVERTER_BITS;
constexpr std::uint32_t kCodeMask = kCodes - 1;
}  // namespace

// ---- ADC ----

void AdcModel::Reset() {
    const int reads = conversionReads_;
    *this = AdcModel{};
    conversionReads_ = reads;
}

int AdcModel::CodeFor(double volts) {
    const double scaled = std::floor(volts / kFullScaleVolts * kCodes);
    if (!(scaled >= 0.0)) return 0;  // negative inputs and not-a-number
    if (scaled > kCodes - 1) return kCodes - 1;
    return static_cast<int>(scaled);
}

void AdcModel::OnLines(bool csHigh, bool clkHigh, double inputVolts) {
    const bool wasSelected = !csHigh_;
    const bool selected = !csHigh;
    const bool rising = !clkHigh_ && clkHigh;
    const bool falling = clkHigh_ && !clkHigh;
    csHigh_ = csHigh;
    clkHigh_ = clkHigh;

    if (!selected) {
        state_ = State::kDeselected;  // a rise of the select aborts a conversion or a frame
        return;
    }
    if (!wasSelected) {
        // The track-and-hold takes the input at the select; the conversion runs from here.
        code_ = CodeFor(inputVolts);
        fallingEdges_ = 0;
        pulsesAfterReady_ = 0;
        readsLeft_ = conversionReads_;
        state_ = readsLeft_ == 0 ? State::kShifting : State::kConverting;
        return;
    }
    if (state_ != State::kShifting) return;  // clock edges while converting do nothing
    if (rising) ++pulsesAfterReady_;
    if (falling) ++fallingEdges_;
}

void AdcModel::OnStatusRead() {
    if (state_ == State::kConverting && --readsLeft_ <= 0) {
        state_ = State::kShifting;
    }
}

Drive AdcModel::Output() const {
    switch (state_) {
        case State::kDeselected:
            return Drive::kReleased;
        case State::kConverting:
            return Drive::kLow;
        case State::kShifting:
            break;
    }
    // Before the first falling edge the output shows the ready flag, the frame's leading 1.
    if (fallingEdges_ == 0) return Drive::kHigh;
    if (fallingEdges_ > kBits) return Drive::kLow;
    const int bit = kBits - fallingEdges_;
    return ((code_ >> bit) & 1) ? Drive::kHigh : Drive::kLow;
}

// ---- DAC ----

void DacModel::Reset() {
    *this = DacModel{};
}

void DacModel::OnLines(bool csHigh, bool clkHigh, bool mosiHigh) {
    const bool wasSelected = !csHigh_;
    const bool selected = !csHigh;
    const bool rising = !clkHigh_ && clkHigh;
    csHigh_ = csHigh;
    clkHigh_ = clkHigh;

    if (selected && !wasSelected) {
        bitsInFrame_ = 0;
    } else if (selected && rising) {
        shift_ = ((shift_ << 1) | (mosiHigh ? 1u : 0u)) & kCodeMask;
        ++bitsInFrame_;
    } else if (!selected && wasSelected) {
        code_ = static_cast<int>(shift_);
        ++latchCount_;
    }
}

}  // namespace bench
