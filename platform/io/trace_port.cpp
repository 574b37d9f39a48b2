// The line trace's decorator and the calls of trace_port.h. The dump is vcd_trace's.
#include "platform/io/trace_port.h"

#include <memory>
#include <string>

#include "platform/io/observed_port.h"
#include "platform/io/trace_file.h"
#include "platform/io/vcd_trace.h"

namespace {

class TracedPort final : public ObservedPort<TracedPort> {
public:
    TracedPort(std::unique_ptr<PortBackend> inner, std::shared_ptr<VcdTrace> trace)
        : ObservedPort(std::move(inner)), trace_(std::move(trace)) {
        // Reading the two output latches changes nothing on the port; the status register
        // is left alone, since a read of it is an event for the device behind it.
        trace_->Attach(this->inner().ReadData(), this->inner().ReadControl());
    }

private:
    friend class ObservedPort<TracedPort>;
    void Observe(PortOp, SppRegister reg, std::uint8_t value) { trace_->Access(reg, value); }

    std::shared_ptr<VcdTrace> trace_;
};

}  // namespace

std::shared_ptr<VcdTrace> OpenVcdTrace(const std::string& path, std::string* error,
                                       TraceClock clock) {
    std::string why;
    const int fd = OpenTraceFile(path, &why);
    std::shared_ptr<VcdTrace> trace;
    if (fd >= 0) {
        trace = std::make_shared<VcdTrace>(fd, path, clock);
        if (!trace->fault().empty()) {
            why = trace->fault();
            trace.reset();
        }
    }
    if (!trace && error != nullptr) {
        *error = why;
    }
    return trace;
}

void FlushVcdTrace(VcdTrace& trace) {
    trace.Flush();
}

std::string VcdTraceFault(const VcdTrace& trace) {
    return trace.fault();
}

std::string EndVcdTrace(VcdTrace& trace) {
    trace.End();
    return trace.fault();
}

std::unique_ptr<PortBackend> TracePort(std::unique_ptr<PortBackend> inner,
                                       std::shared_ptr<VcdTrace> trace) {
    if (!inner || !trace) {
        return inner;
    }
    return std::make_unique<TracedPort>(std::move(inner), std::move(trace));
}
