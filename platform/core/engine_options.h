// The engine's own start-up options, shared by the panel program and the command-line tool.
//
// The program reads none of its command line: it hands it to the engine, which takes these
// options the way a GUI toolkit takes its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory.h"

enum class PortBackendKind { kPpdev, kDirect, kBench };
enum class BenchAdcFault { kNone, kAbsent, kDead };

struct EngineOptions {
    PortBackendKind backend = PortBackendKind::kPpdev;
    std::string traceFile;                    // --trace FILE: VCD of every line change
    bool help = false;
    bool version = false;
    bool verbose = false;                     // --verbose: each step of the start on stderr
    // Simulated bench.
    std::optional<std::uint16_t> benchLpt1;   // BIOS word at 0x408 (default 0x378)
    std::optional<std::uint16_t> benchLpt2;   // BIOS word at 0x40A (default 0x278)
    BenchAdcFault benchAdcFault = BenchAdcFault::kNone;
    std::optional<double> benchAdcVolts;      // fixed ADC input instead of the DAC loopback
    std::optional<std::uint8_t> benchStatus;  // levels of pins 11,10,12,13 as bits 7..4
    std::optional<int> benchConversionReads;  // status reads the ADC stays busy
};

struct ParsedOptions {
    EngineOptions options;
    std::vector<std::string> rest;   // arguments that are not engine options, in order
    std::string error;               // non-empty: a bad engine option (usage error, exit 2)
};

// Takes the engine options out of `args` (without the program name). With
// `stopAtFirstOperand`, everything from the first argument that is not an engine option on
// is left in `rest` untouched (a command-line tool's command and its own options); otherwise
// any unknown option is an error.
ParsedOptions ParseEngineOptions(const std::vector<std::string>& args, bool stopAtFirstOperand);

// The option lines of the usage text.
const char* EngineOptionsHelp();
const char* EngineVersion();

// A number as people write port addresses and register values: 888, 0x378, 378h and, with
// `allowBinary`, 0b1010; no sign, no spaces; at most `max`.
bool ParseNumber(const std::string& text, bool allowBinary, unsigned long max,
                 unsigned long* value);

// The physical-memory source of the real backends: `primary` (normally /dev/mem), and where
// it cannot be read, the BIOS words of LPT1..LPT3 rebuilt from the kernel's parallel-port
// list under `procRoot` (/proc/sys/dev/parport), said once on stderr.
PhysicalMemorySource BiosWordsWithKernelFallback(PhysicalMemorySource primary,
                                                 std::string procRoot);

// Sets up the port factory, the line trace and the physical-memory source from the options.
// Returns false, with the reason in `error`, when something cannot be set up (a trace file
// that cannot be created, for instance).
bool ApplyEngineOptions(const EngineOptions& options, std::string* error);
