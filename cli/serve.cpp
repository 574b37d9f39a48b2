#include "cli/serve.h"

#include <cstdio>

#include "app/state.h"
#include "cli/commands.h"
#include "cli/selftest.h"
#include "platform/net/line_server.h"
#include "platform/start/engine_options.h"
#include "port/spp.h"
#include "scpi/service.h"
#include "spi/spi.h"
#include "spi/spi_lines.h"

namespace cli {

std::string PortField(const Request& r) {
    char base[16];
    std::snprintf(base, sizeof base, "%Xh", unsigned{App.LptBase});
    std::string where;
    if (r.engine.backend == PortBackendKind::kPlugin) {
        where = r.engine.plugin.substr(r.engine.plugin.find_first_not_of('-'));
    } else if (r.port.device >= 0) {
        where = "parport" + std::to_string(r.port.device);
    } else if (App.LptNumber != 0) {
        where = "LPT" + std::to_string(App.LptNumber);
    } else {
        where = "port";
    }
    return where + "-" + base;
}

// The data register as the mode has it: the whole byte in register mode; in converter mode
// the bus idle with the low four bits on data lines 0 to 3.
void PortInstrument::WriteData() {
    if (converter_) InizailizeSpiBus(static_cast<std::uint8_t>(data_ & SPI_FREE_DATA_LINES));
    else WriteSppData(data_);
}

void PortInstrument::WriteControl() {
    WriteSppControl(lines_[scpi::kStrobe], lines_[scpi::kAutoFeed], lines_[scpi::kInit],
                    lines_[scpi::kSelectIn], controlPins_ ? 1 : 0);
}

int PortInstrument::Reset() {
    dac_ = 0.0;
    DacCommand(data_, 0.0);
    data_ = 0;
    WriteData();
    for (bool& line : lines_) line = false;
    controlPins_ = false;
    statusPins_ = false;
    WriteControl();
    return 0;
}

int PortInstrument::SelfTest(int* result, std::string* detail) {
    // In register mode the data register may hold a converter's chip select low, and the
    // ADC's output (pin 15, a status line) would change under the status check: the bus is
    // put idle first, as a converter-mode tick would have it.
    InizailizeSpiBus(static_cast<std::uint8_t>(data_ & SPI_FREE_DATA_LINES));
    const SelfTestResult r = RunSelfTest(/*loopback=*/true);
    *result = r.Passed() ? 0 : 1;
    if (!r.StatusPassed()) *detail = "the status lines changed between reads";
    else if (!r.ControlPassed()) *detail = "the control register did not read back";
    else if (!r.LoopbackPassed()) *detail = "the DAC -> ADC loopback was off or the ADC silent";
    // The self-test leaves the DAC at 0 V and the bus idle: the settings are put back.
    DacCommand(data_, dac_);
    WriteData();
    WriteControl();
    return 0;
}

int PortInstrument::SetDac(double volts) {
    dac_ = volts;
    DacCommand(data_, volts);
    if (!converter_) WriteData();  // the bus work changed data lines 4 to 7
    return 0;
}

int PortInstrument::MeasureVolts(long, double* volts) {
    *volts = AdcCommand(data_);
    if (!converter_) WriteData();
    return 0;
}

int PortInstrument::SetData(std::uint8_t value) {
    data_ = value;
    WriteData();
    return 0;
}

int PortInstrument::SetControlLine(scpi::ControlLine line, bool on) {
    lines_[line] = on;
    WriteControl();
    return 0;
}

int PortInstrument::SetControlPins(bool pins) {
    controlPins_ = pins;
    WriteControl();
    return 0;
}

int PortInstrument::ReadStatus(std::uint8_t* status) {
    *status = StatusCommand(statusPins_);
    return 0;
}

int PortInstrument::SetConverterMode(bool converter) {
    converter_ = converter;
    if (converter_) data_ &= SPI_FREE_DATA_LINES;  // data lines 4 to 7 become the bus
    WriteData();
    return 0;
}

int RunServe(const Request& r, const StopRequests& stops, std::FILE* out, std::FILE* err) {
    std::string host, why;
    int port = 0;
    if (!net::ParseListenAddress(r.listen.empty() ? kDefaultListen : r.listen, &host, &port,
                                 &why)) {
        std::fprintf(err, "pinwork-cli: serve --listen: %s\n", why.c_str());
        return 2;
    }
    PortInstrument instrument("pinwork,pinwork-cli," + PortField(r) + "," + EngineVersion());
    scpi::Service service(instrument);
    net::LineServer server(&service, net::Limits{}, MonotonicSeconds);
    service.Attach(&server);
    if (!server.Listen(host, port, &why)) {
        std::fprintf(err, "pinwork-cli: serve: %s\n", why.c_str());
        return 1;
    }
    std::fprintf(out, "pinwork-cli: serving SCPI on %s (port %s); Ctrl-C ends\n",
                 server.Address().c_str(), PortField(r).c_str());
    std::fflush(out);
    net::RunLineServer(
        server,
        [&](pollfd* fds, unsigned long count, int ms) { return stops.Poll(fds, count, ms); },
        [&] { return stops.requested(); }, [] { FlushLineTrace(); });
    server.Close();
    return LineTraceFault().empty() ? 0 : 1;
}

}  // namespace cli
