/*
 * Turns a stream of port accesses into finished DAC and ADC frames by comparing each data byte
 * with the one before it. Feed is the entry: it updates the known line levels, then passes status
 * reads to the ADC's ready check and changed data bytes to both converters' trackers. The levels
 * are shared, as the ADC tracker takes its bits from the last status byte while its clock edges
 * come from the data byte. Accesses must be fed in the order they were made, and a frame is
 * appended when its chip select rises or, for the ADC, as soon as a time-out shows.
 */
#include "platform/bus/bus_decoder.h"

#include "spi/spi_lines.h"

namespace {

constexpr int kWordBits = 12;

// The chip selects are active low, so for them Low means selected.
bool Low(std::uint8_t lines, std::uint8_t mask) {
    return (lines & mask) == 0;
}

FrameOutcome OutcomeOf(int bits) {
    if (bits == kWordBits) return FrameOutcome::kWord;
    return bits < kWordBits ? FrameOutcome::kShort : FrameOutcome::kLong;
}

}  // namespace

void BusLevels::Apply(BusAccess access) {
    switch (access.op) {
    // A read-back tells the line levels as well as a write does, so both update the byte and mark
    // all eight bits known.
    case BusOp::kDataWrite:
    case BusOp::kDataRead:
        data = access.value;
        dataKnown = 0xFF;
        break;
    case BusOp::kStatusRead:
        status = access.value;
        statusKnown = 0xFF;
        break;
    case BusOp::kControlWrite:
    case BusOp::kControlRead:
        control = access.value;
        controlKnown = 0xFF;
        break;
    }
}

double BusFrame::Volts() const {
    // Code 2048 gives 2.5 x 2048 / 4096 = 1.25 V. The cast keeps the division from being done in
    // integers, which would give 0 for codes below 4096.
    return kBusFullScaleVolts * (code / static_cast<double>(CONVERTER_STEPS));
}

void BusDecoder::Feed(std::uint64_t seq, BusAccess access, std::vector<BusFrame>* done) {
    // Both values are taken before Apply overwrites them. The first data byte after a reset only
    // sets the levels: compared with the default 0, its high lines would look like rising edges.
    const bool dataKnown = levels_.dataKnown != 0;
    const std::uint8_t before = levels_.data;
    levels_.Apply(access);
    if (access.op == BusOp::kStatusRead) {
        OnStatusRead(access.value);
    } else if ((access.op == BusOp::kDataWrite || access.op == BusOp::kDataRead) && dataKnown) {
        OnData(seq, before, access.value, done);
    }
}

void BusDecoder::OnData(std::uint64_t seq, std::uint8_t before, std::uint8_t after,
                        std::vector<BusFrame>* done) {
    if (before != after) {
        // When one write ends a frame on both converters, the DAC's is appended first.
        OnDac(seq, before, after, done);
        OnAdc(seq, before, after, done);
    }
}

void BusDecoder::OnDac(std::uint64_t seq, std::uint8_t before, std::uint8_t after,
                       std::vector<BusFrame>* done) {
    const bool wasLow = Low(before, SPI_DAC_CS);
    const bool isLow = Low(after, SPI_DAC_CS);
    // A frame starts only at a seen fall of the chip select, so a record that begins in mid-frame
    // yields nothing until the next select. A clock edge in the selecting write itself is not
    // counted.
    if (!wasLow && isLow) {
        dac_ = BusFrame{};
        dac_.converter = BusConverter::kDac;
        dac_.begin = dac_.dataBegin = seq;
        dacActive_ = true;
    } else if (dacActive_ && wasLow && !isLow) {
        dac_.end = seq;
        dac_.outcome = OutcomeOf(dac_.bits);
        done->push_back(dac_);
        dacActive_ = false;
    } else if (dacActive_ && isLow && Low(before, SPI_CLK) && !Low(after, SPI_CLK)) {
        // A rising edge: the DAC shifts MOSI in, and latches the last 12 bits at deselect.
        dac_.code = ((dac_.code << 1) | (Low(after, SPI_MOSI) ? 0 : 1)) & 0xFFF;
        // Keeps sampleAt in step with code, which holds the last 12 bits. At a 13th bit the
        // entries move down one place, so sampleAt[0] then names the second edge, while bits goes
        // on to 13 and makes the outcome kLong.
        if (dac_.bits < kWordBits) {
            dac_.sampleAt[static_cast<std::size_t>(dac_.bits)] = seq;
        } else {
            for (std::size_t i = 1; i < dac_.sampleAt.size(); ++i) {
                dac_.sampleAt[i - 1] = dac_.sampleAt[i];
            }
            dac_.sampleAt.back() = seq;
        }
        ++dac_.bits;
        dac_.bothSelected = dac_.bothSelected || Low(after, SPI_ADC_CS);
    }
}

void BusDecoder::OnAdc(std::uint64_t seq, std::uint8_t before, std::uint8_t after,
                       std::vector<BusFrame>* done) {
    const bool wasLow = Low(before, SPI_ADC_CS);
    const bool isLow = Low(after, SPI_ADC_CS);
    if (!wasLow && isLow) {
        adc_ = BusFrame{};
        adc_.converter = BusConverter::kAdc;
        adc_.begin = adc_.dataBegin = seq;
        adcState_ = AdcState::kWaiting;
        adcReady_ = false;
        adcPulses_ = 0;
        return;
    }
    // Tested before the clock, so a falling edge made by the deselecting write takes no bit.
    if (wasLow && !isLow) {
        EndAdc(seq, done);
        return;
    }
    if (!isLow || adcState_ == AdcState::kIdle || adcState_ == AdcState::kAborted) {
        return;
    }
    const bool rose = Low(before, SPI_CLK) && !Low(after, SPI_CLK);
    const bool fell = !Low(before, SPI_CLK) && Low(after, SPI_CLK);
    if (rose) {
        adc_.bothSelected = adc_.bothSelected || Low(after, SPI_DAC_CS);
    }
    if (rose && adcState_ == AdcState::kWaiting) {
        // The time-out is reported at once, not at deselect. kAborted then ignores the rest of the
        // frame and keeps EndAdc from appending it again.
        if (!adcReady_) {
            adc_.outcome = FrameOutcome::kTimeout;  // the master gave up waiting
            adc_.end = seq;
            done->push_back(adc_);
            adcState_ = AdcState::kAborted;
            return;
        }
        // adcPulses_ stays 0 through this pulse, so its falling edge takes no data bit. The next
        // rise makes it 1, and the fall after that gives the first bit.
        adcState_ = AdcState::kShifting;  // this pulse carries the ready bit
        adc_.dataBegin = seq;
    } else if (rose) {
        ++adcPulses_;
    } else if (fell && adcState_ == AdcState::kShifting && adcPulses_ >= 1) {
        // The first bit is shifted by 11 (worth 2048) and the twelfth by 0. Further pulses still
        // raise bits, so the frame ends as kLong with its code unchanged.
        if (adc_.bits < kWordBits) {
            const int bit = Low(levels_.status, SPI_MISO) ? 0 : 1;
            adc_.code |= bit << (kWordBits - 1 - adc_.bits);
            adc_.sampleAt[static_cast<std::size_t>(adc_.bits)] = seq;
        }
        ++adc_.bits;
    }
}

void BusDecoder::OnStatusRead(std::uint8_t status) {
    // Polls are counted up to and including the one that reads ready. Later status reads leave the
    // count alone and matter just for the MISO level.
    if (adcState_ == AdcState::kWaiting && !adcReady_) {
        ++adc_.polls;
        adcReady_ = !Low(status, SPI_MISO);
    }
}

void BusDecoder::EndAdc(std::uint64_t seq, std::vector<BusFrame>* done) {
    const AdcState state = adcState_;
    // Goes idle on every path, so an aborted frame is dropped here and the next select starts
    // afresh.
    adcState_ = AdcState::kIdle;
    if (state == AdcState::kIdle || state == AdcState::kAborted) {
        return;
    }
    adc_.end = seq;
    if (state == AdcState::kWaiting) {
        // Deselected before any clock pulse: kShort with 0 bits if MISO had read ready, otherwise
        // a time-out.
        adc_.outcome = adcReady_ ? FrameOutcome::kShort : FrameOutcome::kTimeout;
    } else {
        adc_.outcome = OutcomeOf(adc_.bits);
    }
    done->push_back(adc_);
}

std::vector<BusFrame> DecodeAccesses(const std::vector<BusAccess>& accesses, std::uint64_t first) {
    // Starts with all lines unknown, and a frame still open after the last access is not returned.
    BusDecoder decoder;
    std::vector<BusFrame> frames;
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        decoder.Feed(first + i, accesses[i], &frames);
    }
    return frames;
}
