/*
 * Writes a recorded bus timeline to a file, either as a line trace or as the chart's CSV. For the
 * trace, the recorded accesses are made again on a port without hardware that is wrapped by the
 * tracer, so the tracer sees them as it would see live ones. Before each read the replay port is
 * loaded with the recorded byte, so the read returns what it returned then.
 */
#include "platform/io/bus_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/io/trace_port.h"

namespace {

// A port that answers with recorded bytes: its latches hold what was last written, and a
// status read returns the byte that the replayed access read.
class ReplayPort final : public PortBackend {
public:
    ReplayPort(const BusLevels& start) : data_(start.data), control_(start.control) {}
    // Sets the byte for the following ReadStatus; it must come first, since status has no write of
    // its own to set it.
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

}  // namespace

bool WriteBusVcd(const BusTimeline& timeline, BusRange range, const std::string& path,
                 std::string* error) {
    std::string why;
    std::shared_ptr<VcdTrace> trace = OpenVcdTrace(path, &why);
    if (!trace) {
        if (error != nullptr) *error = why;
        return false;
    }
    // The latches start at the levels in force just before the range, so a range cut from the
    // middle does not begin at zero.
    auto replay = std::make_unique<ReplayPort>(timeline.LevelsBefore(range.begin));
    // Ownership moves into the tracer on the next line; this plain pointer is kept to load bytes
    // behind the tracer's back.
    ReplayPort* source = replay.get();
    std::unique_ptr<PortBackend> port = TracePort(std::move(replay), trace);
    // The end is exclusive: a range of 5 to 8 replays accesses 5, 6 and 7, and an equal begin and
    // end replays none.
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
            // Loading goes to the source, not through the traced port, which would record a write
            // that never took place. A recorded read of 55h sets the latch to 55h, and the traced
            // read then returns it.
            source->WriteData(a.value);
            port->ReadData();
            break;
        case BusOp::kControlRead:
            source->WriteControl(a.value);
            port->ReadControl();
            break;
        }
    }
    return true;  // the trace reports a failed write itself, on stderr, as for --trace
}

bool WriteBusCsv(const BusTimeline& timeline, const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        if (error != nullptr) *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string csv = SamplesCsv(timeline.samples());
    const bool written = std::fwrite(csv.data(), 1, csv.size(), file) == csv.size();
    // Taken before fclose, which may change errno.
    const int err = errno;
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes the buffer, so a full disk may show only here.
    if (std::fclose(file) != 0 || !written) {
        if (error != nullptr)
            *error = "cannot write " + path + ": " + std::strerror(err ? err : EIO);
        return false;
    }
    return true;
}
