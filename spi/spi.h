// A software-driven SPI bus on the port: four outputs on the data register, one input on the
// status register, one line change per port access and no delays. The lines are drawn in
// spi/spi_lines.h.
//
// Data bits 0 to 3 are no bus lines: the bus never changes them. Every line change updates
// DataShadow and writes it whole to the data register, which is never read back.
#pragma once

#include <cstdint>

#include "spi/spi_lines.h"

// Status reads that may see the ADC busy before the read is given up.
inline constexpr int ADC_READY_LIMIT = 1000;

// Puts the bus to idle (both selects high, clock and data-out low) with data bits 0 to 3
// from `value`, in one write.
void InizailizeSpiBus(std::uint8_t value);
// One conversion in volts, 0.0 to just under 2.5; -1.0 when the ADC never reports ready.
double GetADC();
// Sets the DAC to `volts`, limited to 0.0 .. 2.5; returns the volts the code sent stands for.
double SetDAC(double volts);
