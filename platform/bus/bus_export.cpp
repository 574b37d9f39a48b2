#include "platform/bus/bus_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/messages.h"
#include "platform/io/export_file.h"
#include "platform/io/trace_port.h"

namespace {

// A port that answers with recorded bytes: its latches hold what was last written, and a
// status read returns the byte that the replayed access read.
class ReplayPort final : public PortBackend {
public:
    ReplayPort(const BusLevels& start) : data_(start.data), control_(start.control) {}
    void Next(std::uint8_t status) { status_ = status; }
    void WriteData(std::uint8_t value) override { data_ = value; }
    std::uint8_t ReadData() override { return data_; }
    std::uint8_t ReadStatus() override { return status_; }
    void WriteControl(std::uint8_t value) override { control_ = value; }
    std::uint8_t ReadControl() override { return control_; }

private:
    std::uint8_t data_;
    std::uint8_t control_;
    std::uint8_t status_ = 0;
};

// The reason at the end of the trace's message ("cannot write the trace file F: REASON"): the
// message names the new file beside the target, the export's names the target.
std::string ReasonOf(const std::string& message) {
    const std::size_t at = message.rfind(": ");
    return at == std::string::npos ? message : message.substr(at + 2);
}

}  // namespace

bool WriteBusVcd(const BusTimeline& timeline, BusRange range, const std::string& path,
                 std::string* error) {
    std::string why;
    ExportFile file;
    // The trace opens the new file by its name and writes it; `file` then puts it in place.
    if (!file.Open(path, &why)) {
        if (error != nullptr) *error = why;
        return false;
    }
    std::shared_ptr<VcdTrace> trace = OpenVcdTrace(file.path(), &why);
    if (!trace) {
        if (error != nullptr) *error = "cannot write " + Shown(path) + ": " + ReasonOf(why);
        return false;
    }
    {
        auto replay = std::make_unique<ReplayPort>(timeline.LevelsBefore(range.begin));
        ReplayPort* source = replay.get();
        std::unique_ptr<PortBackend> port = TracePort(std::move(replay), trace);
        for (std::uint64_t seq = range.begin; seq < range.end; ++seq) {
            const BusAccess a = timeline.At(seq);
            switch (a.op) {
            case BusOp::kDataWrite: port->WriteData(a.value); break;
            case BusOp::kControlWrite: port->WriteControl(a.value); break;
            case BusOp::kStatusRead:
                source->Next(a.value);
                port->ReadStatus();
                break;
            case BusOp::kDataRead:
                source->WriteData(a.value);
                port->ReadData();
                break;
            case BusOp::kControlRead:
                source->WriteControl(a.value);
                port->ReadControl();
                break;
            }
        }
    }
    // The trace's fault is that of the call that failed (a write, the close), with its reason.
    const std::string fault = EndVcdTrace(*trace);
    if (!fault.empty()) {
        if (error != nullptr) *error = "cannot write " + Shown(path) + ": " + ReasonOf(fault);
        return false;
    }
    if (!file.Commit(&why)) {
        if (error != nullptr) *error = why;
        return false;
    }
    return true;
}

bool WriteExportFile(const std::string& path, std::string_view bytes, std::string* error) {
    std::string why;
    ExportFile file;
    if (!file.Open(path, &why) || !file.Write(bytes, &why) || !file.Commit(&why)) {
        if (error != nullptr) *error = why;
        return false;
    }
    return true;
}

bool WriteBusCsv(const BusTimeline& timeline, const std::string& path, std::string* error) {
    return WriteExportFile(path, SamplesCsv(timeline.samples()), error);
}
