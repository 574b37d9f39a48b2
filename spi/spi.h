// A software-driven SPI bus on the port: four outputs on the data register, one input on the
// status register, one line change per port access and no delays.
//
//   SPI_ADC_CS  data bit 4, pin 6   ADC chip select, active low     idle high
//   SPI_CLK     data bit 5, pin 7   clock, shared by both converters idle low
//   SPI_MOSI    data bit 6, pin 8   serial data to the DAC           idle low
//   SPI_DAC_CS  data bit 7, pin 9   DAC chip select, active low     idle high
//   SPI_MISO    status bit 3, pin 15 (ERROR)  serial data from the ADC, and its ready flag
//
// Data bits 0 to 3 are no bus lines: the bus never changes them. Every line change updates
// DataShadow and writes it whole to the data register, which is never read back.
#pragma once

#include <cstdint>

enum : std::uint8_t {
    SPI_ADC_CS = 0x10,
    SPI_CLK = 0x20,
    SPI_MOSI = 0x40,
    SPI_DAC_CS = 0x80,
    SPI_MISO = 0x08,   // in the status register
};

inline constexpr double FULL_SCALE_VOLTS = 2.5;
// Status reads that may see the ADC busy before the read is given up.
inline constexpr int ADC_READY_LIMIT = 1000;

// Puts the bus to idle (both selects high, clock and data-out low) with data bits 0 to 3
// from `value`, in one write.
void InizailizeSpiBus(std::uint8_t value);
// One conversion in volts, 0.0 to just under 2.5; -1.0 when the ADC never reports ready.
double GetADC();
// Sets the DAC to `volts`, limited to 0.0 .. 2.5; returns the volts the code sent stands for.
double SetDAC(double volts);
