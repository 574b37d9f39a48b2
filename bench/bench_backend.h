// The bench as a backend of the engine: the settings it starts with and the plug-in that
// offers it, chosen with --bench. A program offers the bench by linking its registration
// (register_bench.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/start/backend_plugin.h"

namespace bench {

// How the board starts; what is not set stays as at power-on.
struct BenchOptions {
    std::optional<std::uint16_t> lpt1;   // BIOS word at 0x408 (default 0x378)
    std::optional<std::uint16_t> lpt2;   // BIOS word at 0x40A (default 0x278)
    AdcFault adcFault = AdcFault::kNone;
    std::optional<double> adcVolts;      // fixed ADC input instead of the DAC loopback
    std::optional<std::uint8_t> status;  // levels of pins 11, 10, 12, 13 as bits 7..4
    std::optional<int> conversionReads;  // status reads the ADC stays busy
};

// Starts from power-on, so that the board depends on the options alone.
void ConfigureBoard(Board& board, const BenchOptions& options);

// The --bench-... settings of one command line.
class BenchSettings final : public BackendSettings {
public:
    void Set(const std::string& option, const std::string& value, std::string* error) override;
    // Sets up the process's board (TheBoard) and makes it the port at every base address and
    // the physical memory.
    bool Install(std::string* error) const override;

    BenchOptions options;
};

// --bench and its settings, as rows of the engine's option table.
BackendPlugin BenchPlugin();

}  // namespace bench
