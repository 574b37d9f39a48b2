#include "cli/run.h"

#include <cerrno>
#include <cstring>

#include "app/state.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/ports.h"
#include "cli/selftest.h"
#include "cli/serve.h"
#include "platform/core/messages.h"
#include "platform/core/stop_requests.h"
#include "platform/io/machine_ports.h"
#include "platform/start/engine_options.h"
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

// The command on the chosen, open port. Each one's output is checked as soon as it is
// written, while errno still tells why a write failed.
int RunOnPort(const Request& r, const StopRequests& stops, std::FILE* out,
              std::FILE* err) {
    errno = 0;
    switch (r.command) {
    case Command::kData:
        PrintData(out, r.format, App.LptBase, DataCommand(r.dataValue));
        break;
    case Command::kStatus:
        PrintStatus(out, r.format, App.StatusPort, StatusCommand(r.statusPins), r.statusPins);
        break;
    case Command::kControl:
        PrintControl(out, r.format, App.ControlPort, ControlCommand(r.control, r.controlPins),
                     r.control, r.controlPins);
        break;
    case Command::kAdc:
        if (const int status = RunAdc(r, out, err)) return status;
        break;
    case Command::kDac:
        PrintDac(out, r.format, r.volts, DacCommand(r.dataBits, r.volts));
        break;
    case Command::kMonitor:
        return RunMonitor(r, stops, out, err);
    case Command::kServe:
        return RunServe(r, stops, out, err);
    case Command::kSelfTest: {
        const SelfTestResult result = RunSelfTest(r.loopback);
        PrintSelfTest(out, r.format, result);
        return result.Passed() ? 0 : Fault(err, "selftest: the port failed a check; the report on "
                                                "standard output says which and why");
    }
    case Command::kPorts:
    case Command::kNone:
        return 0;
    }
    return CheckOutput(out, err, CommandName(r.command), errno);
}

// The command itself, once the command line is known to be good. Stop requests are held
// once the trace is open, so that a stop lets the command end its work and the trace be
// completed.
int RunCommand(const Request& r, StopRequests& stops, std::FILE* out, std::FILE* err) {
    std::string why;
    if (!ApplyEngineOptions(r.engine, &why)) {
        return Fault(err, why);
    }
    stops.Hold();
    if (r.command == Command::kPorts) {
        // A plug-in backend (the bench) is a PC of its own, with no kernel to list; nor has
        // a system without the kernel's port list (Windows).
        const bool kernel =
            r.engine.backend != PortBackendKind::kPlugin && MachineHasKernelPorts();
        errno = 0;
        PrintPortsReport(out, r.format, GatherPorts(kernel));
        return CheckOutput(out, err, CommandName(r.command), errno);
    }
    if (!ChoosePort(r.port, &why)) {
        return Fault(err, why);
    }
    return RunOnPort(r, stops, out, err);
}

}  // namespace

int CheckOutput(std::FILE* out, std::FILE* err, const char* what, int writeErrno) {
    if (std::fflush(out) == 0 && !std::ferror(out)) {
        return 0;
    }
    const int why = writeErrno != 0 ? writeErrno : (errno != 0 ? errno : EIO);
    if (why == EPIPE) {
        return kExitBrokenPipe;
    }
    std::fprintf(err, "pinwork-cli: %s: cannot write to standard output: %s\n", what,
                 std::strerror(why));
    return 1;
}

int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    SetProgramName("pinwork-cli");
    const ParseResult parsed = ParseCommandLine(args);
    const Request& r = parsed.request;
    if (!parsed.error.empty()) {
        // The reason and where to read more, as GNU tools do: the reason stays on screen.
        std::fprintf(err, "pinwork-cli: %s\nTry 'pinwork-cli --help'.\n", parsed.error.c_str());
        return 2;
    }
    errno = 0;
    if (r.help) {
        std::fputs(HelpText().c_str(), out);
        return CheckOutput(out, err, "--help", errno);
    }
    if (r.version) {
        std::fprintf(out, "pinwork-cli %s\n", EngineVersion());
        return CheckOutput(out, err, "--version", errno);
    }
    StopRequests stops;
    int status = RunCommand(r, stops, out, err);
    std::string why;
    if (!FinishEngine(&why)) {
        std::fprintf(err, "pinwork-cli: %s\n", why.c_str());
        status = 1;
    }
    return status;
}

}  // namespace cli
