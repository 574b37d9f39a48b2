// The `selftest` command: what can be checked of the chosen port from the program's side.
//
//  1. The status lines read back the same value on repeated reads (bits 7 to 3; bits 2 to 0
//     are not wired on an SPP port).
//  2. Control patterns written read back through the control register. Through ppdev this
//     proves nothing: the kernel answers a control read from its copy of the last write, so
//     the row says so and counts neither way.
//  3. Data patterns written read back through the data register (as the kernel's own SPP
//     probe checks a port), then the value found is written back.
//  4. With the converters wired, a DAC -> ADC loopback sweep over 0 to 2.5 V: the ADC's code
//     against the DAC's at each point, within a limit in codes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "cli/args.h"

namespace cli {

inline constexpr int kSelfTestStatusReads = 8;
inline constexpr int kSelfTestLoopbackPoints = 17;
inline constexpr int kSelfTestLoopbackLimit = 2;  // codes either way

struct LoopbackPoint {
    double volts;  // requested of the DAC
    int dacCode;   // the code sent
    int adcCode;   // the code read back; -1: the ADC never signalled ready
};

struct SelfTestResult {
    std::uint16_t address = 0;
    // Status lines.
    std::uint8_t firstStatus = 0;  // bits 7 to 3 of the first read
    int statusChanges = 0;         // reads that differed from the first
    // Control register; not checked where its reads give the driver's copy (ppdev).
    bool controlChecked = true;
    int controlPatterns = 0;
    int controlMismatches = 0;
    std::uint8_t controlWrote = 0, controlRead = 0;  // the first mismatch
    // Data register.
    int dataPatterns = 0;
    int dataMismatches = 0;
    std::uint8_t dataWrote = 0, dataRead = 0;  // the first mismatch
    // DAC -> ADC loopback; empty when not run.
    bool loopbackRun = false;
    std::vector<LoopbackPoint> points;
    int notReady = 0;
    int worstError = 0;  // largest |adc - dac| over the points that were read

    bool StatusPassed() const { return statusChanges == 0; }
    // Not checked counts as no failure, never as a pass of its own (the report says which).
    bool ControlPassed() const { return !controlChecked || controlMismatches == 0; }
    bool DataPassed() const { return dataMismatches == 0; }
    bool LoopbackPassed() const {
        return !loopbackRun || (notReady == 0 && worstError <= kSelfTestLoopbackLimit);
    }
    bool Passed() const {
        return StatusPassed() && ControlPassed() && DataPassed() && LoopbackPassed();
    }
};

// Runs the checks on the chosen, open port. The control and data registers are left as they
// were found; after the sweep, the DAC at 0 V and the SPI bus idle.
SelfTestResult RunSelfTest(bool loopback);
// The sweep's verdict from its points: the points never read, the largest error either way.
void ScoreLoopback(SelfTestResult* result);
void PrintSelfTest(std::FILE* out, OutputFormat format, const SelfTestResult& result);

}  // namespace cli
