// The chosen parallel port worked as a Standard Parallel Port: one write of the data
// register, one write of the control register, one read of the status register. The register
// bits, their pins and the bits the port inverts are in port/spp_lines.h.
//
// "Pin levels" in the operations below means the electrical level at the connector (1 = high)
// rather than the register bit; the two differ exactly in the inverted bits.
#pragma once

#include <cstdint>

#include "port/spp_lines.h"

// Writes the whole data register (through DataShadow), also when it holds `value` already.
std::uint8_t WriteSppData(std::uint8_t value);
// Writes the control register from four line flags (0 off, anything else on); with pinLevels
// on, the flags are the pin levels of pins 1, 14, 16 and 17. Returns the byte written.
std::uint8_t WriteSppControl(int strobe, int autoFeed, int init, int selectIn, int pinLevels);
// Reads the status register; with pinLevels on, bit 7 is the level at pin 11.
std::uint8_t ReadSppStatus(int pinLevels);
