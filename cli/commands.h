// The port work of pinwork-cli's commands, on the same register and converter operations
// the operator panel uses. Every function but ChoosePort expects the port to be chosen and
// open (ChoosePort done); none prints anything.
#pragma once

#include <cstdint>
#include <string>

#include "cli/args.h"

namespace cli {

// Resolves the port choice (LPTn from the BIOS data area, as port discovery does, into its
// entry of App.LptAddrTable), sets
// App.LptBase, StatusPort, ControlPort and LptNumber as the panel program's port choice
// does, and opens the port. False, with one line saying the fault and what to do, when the
// port is missing or cannot be opened.
bool ChoosePort(const PortChoice& choice, std::string* error);

// The three ports as port discovery finds them: fills App.LptAddrTable.
void DiscoverPorts();

std::uint8_t DataCommand(std::uint8_t value);
std::uint8_t StatusCommand(bool pinLevels);
std::uint8_t ControlCommand(const ControlLines& lines, bool pinLevels);

// The ADC read of a converter-mode tick: the bus put idle with `dataBits` on data lines 0
// to 3, then one conversion. Volts, or -1.0 when the ADC never signalled ready.
double AdcCommand(std::uint8_t dataBits);

struct DacResult {
    double sentVolts;  // what the code sent stands for
    int code;          // the 12-bit code sent
    bool clamped;      // the request lay outside 0 .. 2.5 V (or was no number)
};
// The DAC write of a converter-mode tick, after the bus is put idle with `dataBits`.
DacResult DacCommand(std::uint8_t dataBits, double volts);

// One converter-mode tick of the operator panel, with the panel's settings given here.
struct TickSettings {
    std::uint8_t dataBits = 0;
    double dacVolts = 0.0;
    bool statusPins = false;
    bool controlPins = false;
    ControlLines control;
};
struct TickRow {
    double adcVolts;        // -1.0: the ADC never signalled ready
    std::uint8_t status;    // as ReadSppStatus returned it (bit 7 flipped with statusPins)
    std::uint8_t control;   // the byte written to the control register
};
TickRow ConverterTick(const TickSettings& settings);

// The ADC code a reading stands for (volts = 2.5 * code / 4096).
int AdcCode(double volts);

}  // namespace cli
