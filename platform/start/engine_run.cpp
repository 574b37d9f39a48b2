// The run as the engine's options set it up: the port factory, the line trace and its
// decorator, -vv's access notes and the publisher; and the end of the run (FinishEngine).
#include "platform/start/engine_options.h"

#include <cstdio>
#include <memory>

#include "platform/core/verbose.h"
#include "platform/io.h"
#include "platform/io/machine_ports.h"
#include "platform/io/port_backend.h"
#include "platform/io/trace_port.h"
#include "platform/memory.h"
#include "platform/net/publisher.h"

namespace {

// -vv: one line on stderr for each access to the port's registers, as the program makes it.
class AccessNotes final : public PortBackend {
public:
    explicit AccessNotes(std::unique_ptr<PortBackend> inner) : inner_(std::move(inner)) {}
    void WriteData(std::uint8_t value) override {
        Note("write data", value);
        inner_->WriteData(value);
    }
    std::uint8_t ReadData() override { return Note("read data", inner_->ReadData()); }
    std::uint8_t ReadStatus() override { return Note("read status", inner_->ReadStatus()); }
    void WriteControl(std::uint8_t value) override {
        Note("write control", value);
        inner_->WriteControl(value);
    }
    std::uint8_t ReadControl() override { return Note("read control", inner_->ReadControl()); }

private:
    static std::uint8_t Note(const char* what, std::uint8_t value) {
        char text[48];
        std::snprintf(text, sizeof text, "port: %s %02Xh", what, unsigned{value});
        VerboseNote(text);
        return value;
    }
    std::unique_ptr<PortBackend> inner_;
};

// The line trace of the run, from --trace.
std::shared_ptr<VcdTrace>& RunTrace() {
    static std::shared_ptr<VcdTrace> trace;
    return trace;
}

}  // namespace

bool ApplyEngineOptions(const EngineOptions& options, std::string* error) {
    SetVerbose(options.verbose);
    switch (options.backend) {
    case PortBackendKind::kPlugin:
        if (!options.pluginSettings) {
            *error = "no backend " + options.plugin + " in this program";
            return false;
        }
        if (!options.pluginSettings->Install(error)) {
            return false;
        }
        break;
    case PortBackendKind::kPpdev:
    case PortBackendKind::kDirect:
        InstallMachinePorts(options.backend, options.lpt);
        break;
    }

    // The trace lives as long as the ports it wraps, or until the run is finished.
    std::shared_ptr<VcdTrace>& trace = RunTrace();
    trace.reset();
    SetPortDecorator(nullptr);
    if (!options.traceFile.empty()) {
        std::string why;
        trace = OpenVcdTrace(options.traceFile, &why,
                             options.traceWallClock ? TraceClock::kWall : TraceClock::kAccess);
        if (!trace) {
            *error = why;  // names the file and the reason
            return false;
        }
        SetPortDecorator([](std::unique_ptr<PortBackend> inner) {
            return TracePort(std::move(inner), RunTrace());
        });
    }
    if (options.verbose >= 2) {
        AddPortDecorator([](std::unique_ptr<PortBackend> inner) -> std::unique_ptr<PortBackend> {
            return std::make_unique<AccessNotes>(std::move(inner));
        });
    }
    if (!options.publish.url.empty() && !StartRunPublisher(options.publish, error)) {
        return false;
    }
    return true;
}

void FlushLineTrace() {
    if (RunTrace()) {
        FlushVcdTrace(*RunTrace());
    }
}

std::string LineTraceFault() {
    return RunTrace() ? VcdTraceFault(*RunTrace()) : std::string();
}

bool FinishEngine(std::string* error) {
    ClosePort();
    SetPortDecorator(nullptr);
    std::string undelivered;
    const bool published = EndRunPublisher(&undelivered);
    std::shared_ptr<VcdTrace>& trace = RunTrace();
    const std::string fault = trace ? EndVcdTrace(*trace) : std::string();
    trace.reset();
    if (fault.empty() && published) {
        return true;
    }
    *error = !fault.empty() && !published ? fault + "; " + undelivered
                                          : (fault.empty() ? undelivered : fault);
    return false;
}
