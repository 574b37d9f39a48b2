// What pinwork-cli prints: for people by default, CSV or JSON where a machine reads it.
// Every function writes whole lines to `out` and flushes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/row_buffer.h"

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

// A wall-clock time as monitor --timestamps writes it: ISO 8601 in UTC with milliseconds
// ("2026-12-22T08:45:12.345Z"), or Unix seconds with microseconds ("1798015512.345678").
// Empty for kNone.
std::string FormatWallClock(Timestamps style, long long seconds, long nanoseconds);

// The rows of `monitor`: a header first (text and CSV), then one line per tick. `stamp` is
// the row's wall-clock time as FormatWallClock gives it, in a column after the time since
// start; none when `timestamps` is kNone.
void PrintMonitorHeader(std::FILE* out, OutputFormat format, bool statusPins,
                        Timestamps timestamps = Timestamps::kNone);
void PrintMonitorRow(std::FILE* out, OutputFormat format, double seconds, const TickRow& row,
                     Timestamps timestamps = Timestamps::kNone, std::string_view stamp = {});
// The row PrintMonitorRow writes, line end included, appended to `text`.
std::string_view FormatMonitorRow(RowBuffer* text, OutputFormat format, double seconds,
                                  const TickRow& row, Timestamps timestamps = Timestamps::kNone,
                                  std::string_view stamp = {});

}  // namespace cli
