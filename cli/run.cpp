#include "cli/run.h"

#include "app/state.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/ports.h"
#include "cli/selftest.h"
#include "platform/core/engine_options.h"
#include "spi/spi.h"

namespace cli {
namespace {

int Fault(std::FILE* err, const std::string& message) {
    std::fprintf(err, "pinwork-cli: %s\n", message.c_str());
    return 1;
}

int RunAdc(const Request& r, std::FILE* out, std::FILE* err) {
    const double volts = AdcCommand(r.dataBits);
    if (volts < 0.0) {
        char message[400];
        std::snprintf(message, sizeof message,
                      "adc: the ADC never signalled ready (pin 15, ERROR, stayed low for %d "
                      "status reads); check that the ADC is powered and that its chip select "
                      "(pin 6), clock (pin 7) and output (pin 15) are wired to this port",
                      ADC_READY_LIMIT + 1);
        return Fault(err, message);
    }
    PrintAdc(out, r.format, volts);
    return 0;
}

// The command on the chosen, open port.
int RunOnPort(const Request& r, std::FILE* out, std::FILE* err) {
    switch (r.command) {
    case Command::kData:
        PrintData(out, r.format, App.LptBase, DataCommand(r.dataValue));
        return 0;
    case Command::kStatus:
        PrintStatus(out, r.format, App.StatusPort, StatusCommand(r.statusPins), r.statusPins);
        return 0;
    case Command::kControl:
        PrintControl(out, r.format, App.ControlPort, ControlCommand(r.control, r.controlPins),
                     r.control, r.controlPins);
        return 0;
    case Command::kAdc:
        return RunAdc(r, out, err);
    case Command::kDac:
        PrintDac(out, r.format, r.volts, DacCommand(r.dataBits, r.volts));
        return 0;
    case Command::kMonitor:
        return RunMonitor(r, out, err);
    case Command::kSelfTest: {
        const SelfTestResult result = RunSelfTest(r.loopback);
        PrintSelfTest(out, r.format, result);
        return result.Passed() ? 0 : Fault(err, "selftest: the port failed a check; the report on "
                                                "standard output says which and why");
    }
    case Command::kPorts:
    case Command::kNone:
        break;
    }
    return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const ParseResult parsed = ParseCommandLine(args);
    const Request& r = parsed.request;
    if (!parsed.error.empty()) {
        std::fprintf(err, "pinwork-cli: %s\n\n%s", parsed.error.c_str(), UsageText());
        return 2;
    }
    if (r.help) {
        std::fputs(HelpText().c_str(), out);
        return 0;
    }
    if (r.version) {
        std::fprintf(out, "pinwork-cli %s\n", EngineVersion());
        return 0;
    }
    std::string why;
    if (!ApplyEngineOptions(r.engine, &why)) {
        return Fault(err, why);
    }
    if (r.command == Command::kPorts) {
        // A plug-in backend (the bench) is a PC of its own, with no kernel to list.
        const bool kernel = r.engine.backend != PortBackendKind::kPlugin;
        PrintPortsReport(out, r.format, GatherPorts(kernel));
        return 0;
    }
    if (!ChoosePort(r.port, &why)) {
        return Fault(err, why);
    }
    return RunOnPort(r, out, err);
}

}  // namespace cli
