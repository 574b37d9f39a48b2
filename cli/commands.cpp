#include "cli/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/state.h"
#include "cli/ports.h"
#include "platform/core/verbose.h"
#include "platform/io.h"
#include "port/lpt_table.h"
#include "port/spp.h"
#include "spi/spi.h"
#include "spi/spi_lines.h"

namespace cli {
namespace {

// The converters' code step: both scale 2.5 V over 4096 steps on the way back to volts.
constexpr double kCodesPerVolt = CONVERTER_STEPS / FULL_SCALE_VOLTS;

std::string MissingPort(int lptNumber) {
    // Off the bench the port table knows why the entry is 0 (the BIOS area unreadable, no
    // driver) and what to do.
    std::string reason = MissingLptReason(lptNumber - 1);
    if (!reason.empty()) {
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        return "Selected port doesn't exist: " + reason;
    }
    char text[300];
    std::snprintf(text, sizeof text,
                  "Selected port doesn't exist: the BIOS data area records no address for "
                  "LPT%d; choose another port ('pinwork-cli ports' lists them) or give its "
                  "base address, e.g. --port 0x378",
                  lptNumber);
    return text;
}

std::string HexText(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%Xh", unsigned{value});
    return text;
}

}  // namespace

void DiscoverPorts() {
    for (int i = 0; i < 3; ++i) {
        App.LptAddrTable[i] = LptAddrFromBios(i);
    }
}

bool ChoosePort(const PortChoice& choice, std::string* error) {
    if (choice.lptNumber != 0) {
        // Only the chosen port's entry: LPT3 needs no read of the BIOS data area at all.
        const int index = choice.lptNumber - 1;
        App.LptAddrTable[index] = LptAddrFromBios(index);
        App.LptBase = App.LptAddrTable[index];
        App.LptNumber = choice.lptNumber;
    } else if (choice.device >= 0) {
        std::uint16_t base = 0;
        if (!KernelPortBase(choice.device, &base, error)) {
            return false;
        }
        VerboseNote("/dev/parport" + std::to_string(choice.device) + " is the port at " +
                    HexText(base) + " in the kernel's port list");
        App.LptBase = base;
        App.LptNumber = 0;
    } else {
        App.LptBase = choice.address;
        App.LptNumber = 0;  // an address given outright is none of the numbered ports
    }
    App.StatusPort = static_cast<std::uint16_t>(App.LptBase + 1);
    App.ControlPort = static_cast<std::uint16_t>(App.LptBase + 2);
    if (App.LptBase == 0) {
        *error = MissingPort(choice.lptNumber);
        return false;
    }
    char reason[512];
    if (OpenPort(App.LptBase, reason, sizeof reason) < 0) {
        *error = reason;
        return false;
    }
    return true;
}

std::uint8_t DataCommand(std::uint8_t value) {
    return WriteSppData(value);
}

std::uint8_t StatusCommand(bool pinLevels) {
    return ReadSppStatus(pinLevels ? 1 : 0);
}

std::uint8_t ControlCommand(const ControlLines& lines, bool pinLevels) {
    return WriteSppControl(lines.strobe, lines.autoFeed, lines.init, lines.selectIn,
                           pinLevels ? 1 : 0);
}

double AdcCommand(std::uint8_t dataBits) {
    InizailizeSpiBus(static_cast<std::uint8_t>(dataBits & SPI_FREE_DATA_LINES));
    return GetADC();
}

DacResult DacCommand(std::uint8_t dataBits, double volts) {
    InizailizeSpiBus(static_cast<std::uint8_t>(dataBits & SPI_FREE_DATA_LINES));
    DacResult result{};
    result.sentVolts = SetDAC(volts);
    result.code = static_cast<int>(std::lround(result.sentVolts * kCodesPerVolt));
    result.clamped = !(volts <= FULL_SCALE_VOLTS) || volts < 0.0;
    return result;
}

// The operator panel's timer callback in converter mode, call for call: bus idle, ADC read,
// DAC write, status read, control write.
TickRow ConverterTick(const TickSettings& settings) {
    TickRow row{};
    InizailizeSpiBus(static_cast<std::uint8_t>(settings.dataBits & SPI_FREE_DATA_LINES));
    row.adcVolts = GetADC();
    SetDAC(settings.dacVolts);
    row.status = ReadSppStatus(settings.statusPins ? 1 : 0);
    const ControlLines& c = settings.control;
    row.control = WriteSppControl(c.strobe, c.autoFeed, c.init, c.selectIn,
                                  settings.controlPins ? 1 : 0);
    return row;
}

int AdcCode(double volts) {
    return volts < 0.0 ? -1 : static_cast<int>(std::lround(volts * kCodesPerVolt));
}

}  // namespace cli
