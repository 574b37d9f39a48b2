#include "scpi/panels/panel_instrument.h"

#include <cstdio>

#include "app/state.h"
#include "cli/selftest.h"
#include "panel/controls.h"
#include "panel/operator.h"
#include "platform/start/engine_options.h"
#include "platform/ui.h"
#include "scpi/errors.h"
#include "spi/spi.h"
#include "spi/spi_lines.h"

namespace scpi {
namespace {

constexpr int kControlSwitches[] = {OPERATOR_CTRL_STROBE, OPERATOR_CTRL_AUTOFEED,
                                    OPERATOR_CTRL_INIT, OPERATOR_CTRL_SELECT_IN};
constexpr int kStatusLamps[] = {OPERATOR_STATUS_BUSY, OPERATOR_STATUS_ACK,
                                OPERATOR_STATUS_PAPER_END, OPERATOR_STATUS_SELECT};

int Panel() { return App.OperatorPanel; }

}  // namespace

std::string PanelInstrument::Identity() {
    std::string port = "none";
    if (App.LptBase != 0) {
        char base[16];
        std::snprintf(base, sizeof base, "%Xh", unsigned{App.LptBase});
        port = (backend_.empty() ? "LPT" + std::to_string(App.LptNumber) : backend_) + "-" + base;
    }
    return "pinwork,pinwork," + port + "," + EngineVersion();
}

// The port is the operator's choice: until the operator panel's timer runs, none is chosen
// and open (a port that was chosen but could not be opened leaves the timer stopped).
bool PanelInstrument::PortReady(std::string* why) {
    int ticking = 0;
    if (App.LptBase != 0 && Panel() > 0 &&
        GetCtrlAttribute(Panel(), OPERATOR_TIMER, ATTR_ENABLED, &ticking) >= 0 && ticking != 0) {
        return true;
    }
    *why = "no port is chosen yet: choose one on the port-selection panel";
    return false;
}

int PanelInstrument::Setting() {
    settingTick_ = ticks_;
    return 0;
}

int PanelInstrument::Reset() {
    SetCtrlVal(Panel(), OPERATOR_DATA, std::uint8_t{0});
    SetCtrlVal(Panel(), OPERATOR_DAC, 0.0);
    for (const int control : kControlSwitches) SetCtrlVal(Panel(), control, 0);
    SetCtrlVal(Panel(), OPERATOR_CTRL_PIN_LEVELS, 0);
    SetCtrlVal(Panel(), OPERATOR_STATUS_PIN_LEVELS, 0);
    return Setting();
}

// The one command that reaches the port between ticks: the self-test's checks and sweep,
// on the one thread, after which the next tick applies the panel again.
int PanelInstrument::SelfTest(int* result, std::string* detail) {
    std::uint8_t data = 0;
    GetCtrlVal(Panel(), OPERATOR_DATA, &data);
    InizailizeSpiBus(static_cast<std::uint8_t>(data & SPI_FREE_DATA_LINES));
    const cli::SelfTestResult r = cli::RunSelfTest(/*loopback=*/true);
    *result = r.Passed() ? 0 : 1;
    if (!r.StatusPassed()) *detail = "the status lines changed between reads";
    else if (!r.ControlPassed()) *detail = "the control register did not read back";
    else if (!r.LoopbackPassed()) *detail = "the DAC -> ADC loopback was off or the ADC silent";
    return Setting();
}

int PanelInstrument::SetDac(double volts) {
    if (!ConverterMode()) return kSettingsConflict;
    SetCtrlVal(Panel(), OPERATOR_DAC, volts);
    return Setting();
}

double PanelInstrument::DacSetPoint() {
    double volts = 0.0;
    GetCtrlVal(Panel(), OPERATOR_DAC, &volts);
    return volts;
}

int PanelInstrument::MeasureVolts(long since, double* volts) {
    if (!ConverterMode()) return kSettingsConflict;
    // A tick reads the ADC before it sets the DAC: the reading that shows a setting is the
    // one of the second tick after it; and a query is answered by a reading taken after it.
    const long needed = settingTick_ + 2 > since + 1 ? settingTick_ + 2 : since + 1;
    if (ticks_ < needed) return kWait;
    GetCtrlVal(Panel(), OPERATOR_ADC, volts);
    return 0;
}

int PanelInstrument::SetData(std::uint8_t value) {
    SetCtrlVal(Panel(), OPERATOR_DATA, value);
    return Setting();
}

std::uint8_t PanelInstrument::Data() {
    std::uint8_t value = 0;
    GetCtrlVal(Panel(), OPERATOR_DATA, &value);
    return value;
}

int PanelInstrument::SetSwitch(int control, bool on) {
    SetCtrlVal(Panel(), control, on ? 1 : 0);
    return Setting();
}

bool PanelInstrument::Switch(int control) {
    int value = 0;
    GetCtrlVal(Panel(), control, &value);
    return value != 0;
}

int PanelInstrument::SetControlLine(ControlLine line, bool on) {
    return SetSwitch(kControlSwitches[line], on);
}
bool PanelInstrument::ControlLineOn(ControlLine line) { return Switch(kControlSwitches[line]); }
int PanelInstrument::SetControlPins(bool pins) { return SetSwitch(OPERATOR_CTRL_PIN_LEVELS, pins); }
bool PanelInstrument::ControlPins() { return Switch(OPERATOR_CTRL_PIN_LEVELS); }
int PanelInstrument::SetStatusPins(bool pins) { return SetSwitch(OPERATOR_STATUS_PIN_LEVELS, pins); }
bool PanelInstrument::StatusPins() { return Switch(OPERATOR_STATUS_PIN_LEVELS); }

// The status lines as the panel's lamps show them (bits 7 to 4; the panel shows no others).
int PanelInstrument::ReadStatus(std::uint8_t* status) {
    int byte = 0;
    for (int i = 0; i < 4; ++i) byte |= (Switch(kStatusLamps[i]) ? 1 : 0) << (7 - i);
    *status = static_cast<std::uint8_t>(byte);
    return 0;
}

// The mode switch set, and the panel adapted to it as the operator's flip of the switch
// does (dimming, the data value's range).
int PanelInstrument::SetConverterMode(bool converter) {
    SetCtrlVal(Panel(), OPERATOR_MODE, converter ? 1 : 0);
    ChangeMode(Panel(), OPERATOR_MODE, EVENT_VAL_CHANGED, nullptr, 0, 0);
    if (converter && Data() > 15) SetCtrlVal(Panel(), OPERATOR_DATA, static_cast<std::uint8_t>(Data() & SPI_FREE_DATA_LINES));
    return Setting();
}

bool PanelInstrument::ConverterMode() { return Switch(OPERATOR_MODE); }

PanelService::PanelService(const net::RemoteContext& context)
    : Service(instrument_), instrument_(context.backend) {
    net::RemoteDisplay* display = context.display;
    control().changed = [display](bool remote) {
        if (display != nullptr) display->ShowRemote(App.OperatorPanel, remote);
    };
}

void PanelService::AfterTick() {
    instrument_.CountTick();
    Service::AfterTick();
}

}  // namespace scpi
