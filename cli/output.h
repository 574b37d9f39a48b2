// What pinwork-cli prints: for people by default, CSV or JSON where a machine reads it.
// Every function writes whole lines to `out` and flushes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"

namespace cli {

// Volts in the fewest digits that read back to the same double, always with a decimal
// point: 0.999755859375, 0.0, -1.0.
std::string FormatVolts(double volts);

void PrintData(std::FILE* out, OutputFormat format, std::uint16_t address, std::uint8_t value);
void PrintStatus(std::FILE* out, OutputFormat format, std::uint16_t address,
                 std::uint8_t status, bool pinLevels);
void PrintControl(std::FILE* out, OutputFormat format, std::uint16_t address,
                  std::uint8_t written, const ControlLines& lines, bool pinLevels);
void PrintAdc(std::FILE* out, OutputFormat format, double volts);
void PrintDac(std::FILE* out, OutputFormat format, double requested, const DacResult& dac);

// The rows of `monitor`: a header first (text and CSV), then one line per tick.
void PrintMonitorHeader(std::FILE* out, OutputFormat format, bool statusPins);
void PrintMonitorRow(std::FILE* out, OutputFormat format, double seconds, const TickRow& row);

}  // namespace cli
