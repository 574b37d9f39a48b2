// pinwork-cli serve: the chosen, open port as an SCPI instrument on a TCP socket.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>

#include "cli/args.h"
#include "platform/core/stop_requests.h"
#include "scpi/instrument.h"

namespace cli {

// The default of `serve --listen`: SCPI's raw-socket port, on this machine only.
inline constexpr const char* kDefaultListen = "127.0.0.1:5025";

// The *IDN? port field of the chosen port: LPT1-378h, bench-378h (a plug-in backend),
// parport0-378h (a kernel device), port-378h (an address given outright).
std::string PortField(const Request& request);

// The instrument over the port procedures, called at once on every command: the same
// register and converter work as pinwork-cli's data, control, status, adc and dac.
class PortInstrument : public scpi::Instrument {
public:
    explicit PortInstrument(std::string identity) : identity_(std::move(identity)) {}

    std::string Identity() override { return identity_; }
    bool PortReady(std::string*) override { return true; }
    int Reset() override;
    int SelfTest(int* result, std::string* detail) override;
    int SetDac(double volts) override;
    double DacSetPoint() override { return dac_; }
    int MeasureVolts(long since, double* volts) override;
    int SetData(std::uint8_t value) override;
    std::uint8_t Data() override { return data_; }
    int SetControlLine(scpi::ControlLine line, bool on) override;
    bool ControlLineOn(scpi::ControlLine line) override { return lines_[line]; }
    int SetControlPins(bool pins) override;
    bool ControlPins() override { return controlPins_; }
    int SetStatusPins(bool pins) override {
        statusPins_ = pins;
        return 0;
    }
    bool StatusPins() override { return statusPins_; }
    int ReadStatus(std::uint8_t* status) override;
    int SetConverterMode(bool converter) override;
    bool ConverterMode() override { return converter_; }

private:
    void WriteData();
    void WriteControl();

    std::string identity_;
    double dac_ = 0.0;
    std::uint8_t data_ = 0;
    bool lines_[4] = {false, false, false, false};
    bool controlPins_ = false;
    bool statusPins_ = false;
    bool converter_ = false;
};

// Serves until a stop request; returns the exit status (1 with the reason on `err` when the
// address cannot be listened on).
int RunServe(const Request& request, const StopRequests& stops, std::FILE* out,
             std::FILE* err);

}  // namespace cli
