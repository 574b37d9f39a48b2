// The panel program as an SCPI instrument: every command acts on the operator panel's
// controls as an operator would (the DAC set-point, the data value, the switches, the mode
// switch), and the panel's timer tick applies them to the port; nothing here writes to the
// port but the self-test. Queries read the controls; MEASure waits for the tick that reads
// the ADC after the last setting was applied. The ADC and DAC need converter mode: in
// register mode their commands get -221 "Settings conflict".
#pragma once

#include <string>

#include "platform/net/remote_service.h"
#include "scpi/instrument.h"
#include "scpi/service.h"

namespace scpi {

class PanelInstrument : public Instrument {
public:
    explicit PanelInstrument(std::string backend) : backend_(std::move(backend)) {}

    std::string Identity() override;
    bool PortReady(std::string* why) override;
    int Reset() override;
    int SelfTest(int* result, std::string* detail) override;
    int SetDac(double volts) override;
    double DacSetPoint() override;
    int MeasureVolts(long since, double* volts) override;
    int SetData(std::uint8_t value) override;
    std::uint8_t Data() override;
    int SetControlLine(ControlLine line, bool on) override;
    bool ControlLineOn(ControlLine line) override;
    int SetControlPins(bool pins) override;
    bool ControlPins() override;
    int SetStatusPins(bool pins) override;
    bool StatusPins() override;
    int ReadStatus(std::uint8_t* status) override;
    int SetConverterMode(bool converter) override;
    bool ConverterMode() override;
    long Ticks() override { return ticks_; }

    void CountTick() { ++ticks_; }

private:
    int Setting();  // notes when a setting was made: the tick after next reads its effect
    int SetSwitch(int control, bool on);
    bool Switch(int control);

    std::string backend_;
    long ticks_ = 0;
    long settingTick_ = -2;
};

// The SCPI service of the panel program: the sessions over a PanelInstrument, the Remote
// bar shown while a client holds control.
class PanelService : public Service {
public:
    explicit PanelService(const net::RemoteContext& context);
    void AfterTick() override;

private:
    PanelInstrument instrument_;
};

}  // namespace scpi
