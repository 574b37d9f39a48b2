// The bench's board: the virtual SPP port, its wiring to the converters, and the BIOS data
// area.
//
// The port behaves as a plain SPP port. The data and control registers are latches that
// read back what was written. The status register is built from the levels at its input
// pins; the hardware inverts BUSY (bit 7 reads the complement of pin 11), and bits 2 to 0,
// which have no pin, read 1 as on the common PC chipsets, whose unused status inputs float
// high. Control bits 0, 1 and 3 are inverted between register and pin, bit 2 is not; bits 4
// and 5 are latched but do nothing here (no interrupt line, no bidirectional data).
//
// At power-on the data register holds 0x00 and the converters have seen no change of their
// lines yet: they react to the first data write like to any other.
#include "bench/bench.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bench/converters.h"
#include "port/spp_lines.h"
#include "spi/spi_lines.h"

namespace bench {

namespace {

// BIOS data area.
constexpr std::uint32_t kBiosBase = 0x400;
constexpr std::uint32_t kBiosSize = 0x100;
constexpr std::uint32_t kLpt1Word = BIOS_LPT1_WORD;
constexpr std::uint32_t kLpt2Word = BIOS_LPT2_WORD;
constexpr std::uint16_t kLpt1Base = 0x378;
constexpr std::uint16_t kLpt2Base = 0x278;

constexpr double kFullScaleVolts = FULL_SCALE_VOLTS;

bool Bit(std::uint8_t byte, std::uint8_t mask) { return (byte & mask) != 0; }

// The status lines of the line table, picked out once at compile time: a status read is on
// the path of every ADC poll, so it should not walk the whole table.
constexpr std::size_t kStatusLineCount = [] {
    std::size_t n = 0;
    for (const SppLine& line : SPP_LINES) n += line.reg == SPP_STATUS ? 1 : 0;
    return n;
}();
constexpr std::array<SppLine, kStatusLineCount> kStatusLines = [] {
    std::array<SppLine, kStatusLineCount> lines{};
    std::size_t n = 0;
    for (const SppLine& line : SPP_LINES) {
        if (line.reg == SPP_STATUS) lines[n++] = line;
    }
    return lines;
}();

}  // namespace

struct Board::Impl {
    std::array<std::uint8_t, kBiosSize> bios{};
    std::uint8_t data = 0x00;
    std::uint8_t control = 0x00;
    bool ack = false, busy = false, paperEnd = false, select = false;  // pins 10..13
    AdcFault fault = AdcFault::kNone;
    bool loopback = true;
    double fixedVolts = 0.0;
    AdcModel adc;
    DacModel dac;

    bool Pin15() const {
        switch (fault) {
            case AdcFault::kAbsent: return true;   // nothing drives it: the pull-up
            case AdcFault::kDead: return false;    // output stuck low
            case AdcFault::kNone: break;
        }
        return adc.Output() != Drive::kLow;        // released reads high too
    }
};

Board::Board() : impl_(std::make_unique<Impl>()) { Reset(); }
Board::~Board() = default;

void Board::Reset() {
    *impl_ = Impl{};
    SetBiosWord(kLpt1Word, kLpt1Base);
    SetBiosWord(kLpt2Word, kLpt2Base);
}

void Board::SetBiosWord(std::uint32_t physicalAddress, std::uint16_t word) {
    if (physicalAddress < kBiosBase || physicalAddress + 1 >= kBiosBase + kBiosSize) return;
    const std::uint32_t at = physicalAddress - kBiosBase;
    impl_->bios[at] = static_cast<std::uint8_t>(word & 0xFF);  // little-endian, as the PC
    impl_->bios[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

bool Board::ReadPhysical(std::uint32_t address, void* dest, std::size_t count) const {
    auto* out = static_cast<std::uint8_t*>(dest);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{address} + i;
        out[i] = (at >= kBiosBase && at < kBiosBase + kBiosSize) ? impl_->bios[at - kBiosBase]
                                                                 : 0;
    }
    return true;
}

void Board::WriteData(std::uint8_t value) {
    Impl& b = *impl_;
    b.data = value;
    if (b.fault == AdcFault::kNone) {
        b.adc.OnLines(Bit(value, SPI_ADC_CS), Bit(value, SPI_CLK), AdcInputVolts());
    }
    b.dac.OnLines(Bit(value, SPI_DAC_CS), Bit(value, SPI_CLK), Bit(value, SPI_MOSI));
}

std::uint8_t Board::ReadData() const { return impl_->data; }
void Board::WriteControl(std::uint8_t value) { impl_->control = value; }
std::uint8_t Board::ReadControl() const { return impl_->control; }

std::uint8_t Board::ReadStatus() {
    Impl& b = *impl_;
    std::uint8_t status = STATUS_NO_PIN;
    for (const SppLine& line : kStatusLines) {
        if (PinLevel(line.pin) != line.inverted) status |= line.mask;
    }
    if (b.fault == AdcFault::kNone) b.adc.OnStatusRead();  // after the level was taken
    return status;
}

bool Board::PinLevel(int pin) const {
    const Impl& b = *impl_;
    switch (pin) {
        case 10: return b.ack;
        case 11: return b.busy;
        case 12: return b.paperEnd;
        case 13: return b.select;
        case 15: return b.Pin15();
        default: break;
    }
    for (const SppLine& line : SPP_LINES) {
        if (line.pin == pin && line.reg != SPP_STATUS) {
            return Bit(line.reg == SPP_DATA ? b.data : b.control, line.mask) != line.inverted;
        }
    }
    return false;  // 18..25 are ground; nothing else exists
}

void Board::SetStatusPin(int pin, bool high) {
    switch (pin) {
        case 10: impl_->ack = high; break;
        case 11: impl_->busy = high; break;
        case 12: impl_->paperEnd = high; break;
        case 13: impl_->select = high; break;
        default: break;  // pin 15 is the ADC's; the others are no inputs
    }
}

void Board::SetAdcFault(AdcFault fault) {
    Impl& b = *impl_;
    if (fault == b.fault) return;
    b.fault = fault;
    // A converter put back in starts deselected: it converts at the next fall of its select
    // (the next bus initialisation raises it first), and keeps its conversion time.
    b.adc.Reset();
}

AdcFault Board::adcFault() const { return impl_->fault; }

void Board::SetAdcInputLoopback() { impl_->loopback = true; }

void Board::SetAdcInputVolts(double volts) {
    impl_->loopback = false;
    impl_->fixedVolts = volts;
}

bool Board::adcLoopback() const { return impl_->loopback; }

double Board::AdcInputVolts() const {
    return impl_->loopback ? DacVolts() : impl_->fixedVolts;
}

void Board::SetAdcConversionReads(int reads) { impl_->adc.SetConversionReads(reads); }
int Board::dacCode() const { return impl_->dac.code(); }
double Board::DacVolts() const { return kFullScaleVolts * impl_->dac.code() / CONVERTER_STEPS; }
int Board::dacLatchCount() const { return impl_->dac.latchCount(); }
int Board::dacBitsInLastFrame() const { return impl_->dac.bitsInLastFrame(); }
int Board::adcPulsesInLastFrame() const { return impl_->adc.pulsesAfterReady(); }

Board& TheBoard() {
    static Board board;
    return board;
}

}  // namespace bench
