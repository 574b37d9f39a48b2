// The simulated bench: a PC with a parallel port, a 12-bit serial ADC and a 12-bit serial DAC
// wired to it, and a BIOS data area. It plugs into the engine exactly where real hardware
// would: as a port backend and as the physical-memory source (bench_backend.h).
//
// Wiring (connector pins):
//   data bit 4, pin 6  -> ADC chip select (active low)
//   data bit 5, pin 7  -> clock of both converters
//   data bit 6, pin 8  -> DAC serial input
//   data bit 7, pin 9  -> DAC chip select (active low)
//   pin 15 (ERROR, status bit 3) <- ADC serial output / end-of-conversion flag; reads 1 when
//                                    nothing drives it (pull-up)
//   pins 10, 11, 12, 13 (ACK, BUSY, PAPER END, SELECT) <- levels set on the bench
// The ADC's input is the DAC's output (loopback) unless a fixed voltage is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/io/port_backend.h"

namespace bench {

enum class AdcFault { kNone, kAbsent, kDead };

class Board {
public:
    Board();
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Back to power-on: BIOS words 0x378 / 0x278, all inputs low, loopback, no fault.
    void Reset();

    // BIOS data area (physical 0x400..0x4FF); every other address reads 0.
    void SetBiosWord(std::uint32_t physicalAddress, std::uint16_t word);
    bool ReadPhysical(std::uint32_t address, void* dest, std::size_t count) const;

    // The port's registers, as the computer sees them.
    void WriteData(std::uint8_t value);
    std::uint8_t ReadData() const;
    void WriteControl(std::uint8_t value);
    std::uint8_t ReadControl() const;
    std::uint8_t ReadStatus();  // a read also paces the ADC's conversion

    // Connector pins 1..25: the electrical level (true = high).
    bool PinLevel(int pin) const;
    // Status input pins 10, 11, 12, 13 (pin 15 belongs to the ADC).
    void SetStatusPin(int pin, bool high);

    // Converters.
    void SetAdcFault(AdcFault fault);
    AdcFault adcFault() const;
    void SetAdcInputLoopback();
    void SetAdcInputVolts(double volts);
    bool adcLoopback() const;
    double AdcInputVolts() const;         // what the ADC converts now
    void SetAdcConversionReads(int reads); // status reads the output stays low while busy
    int dacCode() const;                   // the last code latched, 0 at power-on
    double DacVolts() const;               // 2.5 * code / 4096
    int dacLatchCount() const;             // frames latched since reset
    int dacBitsInLastFrame() const;        // rising clock edges seen in the last DAC frame
    int adcPulsesInLastFrame() const;      // clock pulses after ready in the last ADC frame

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The one bench of the process.
Board& TheBoard();

// A port backend for the bench at any base address.
std::unique_ptr<PortBackend> OpenBenchPort(Board& board);

}  // namespace bench
