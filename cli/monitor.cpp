// monitor: the operator panel's converter-mode timer, from the command line.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/row_buffer.h"
#include "cli/run.h"
#include "platform/core/engine_options.h"
#include "platform/core/process.h"
#include "platform/core/stop_requests.h"

namespace cli {
namespace {

// Rows between write-outs go out at least this often while ticks follow one another without
// a wait, as the trace file does, so that a run killed outright loses less than a second.
constexpr double kWriteOutAfterSeconds = 0.5;

// The rows not yet written. Into a pipe or a file a write per row would cost as much as the
// tick's port work, so they are gathered and written out in one call: before every wait, so
// that rows at an interval come out when they are made; when the buffer is full; every
// kWriteOutAfterSeconds while ticks follow without a wait; and when the run ends, however it
// ends. To a terminal each row goes out as it is made.
class PendingRows {
public:
    PendingRows(std::FILE* out, std::FILE* err, bool lineByLine, double now)
        : out_(out), err_(err), lineByLine_(lineByLine), lastWriteOut_(now) {}

    // Takes the row; writes out what is pending when it is due. Returns 0, or the status of
    // CheckOutput when the write-out failed.
    int Add(std::string_view row, double now) {
        std::memcpy(text_ + size_, row.data(), row.size());
        size_ += row.size();
        if (lineByLine_ || kCapacity - size_ < RowBuffer::kCapacity ||
            now - lastWriteOut_ >= kWriteOutAfterSeconds) {
            return WriteOut(now);
        }
        return 0;
    }

    // Writes out every pending row, and checks that it all went out while errno still says
    // why not.
    int WriteOut(double now) {
        lastWriteOut_ = now;
        if (size_ == 0) return 0;
        errno = 0;
        std::fwrite(text_, 1, size_, out_);
        size_ = 0;
        return CheckOutput(out_, err_, "monitor", errno);
    }

private:
    static constexpr std::size_t kCapacity = 64 * 1024;

    std::FILE* out_;
    std::FILE* err_;
    bool lineByLine_;
    double lastWriteOut_;
    std::size_t size_ = 0;
    char text_[kCapacity];
};

}  // namespace

int RunMonitor(const Request& request, const StopRequests& stop, std::FILE* out, std::FILE* err) {
    TickSettings settings;
    settings.dataBits = request.dataBits;
    settings.dacVolts = request.volts;
    settings.statusPins = request.statusPins;
    settings.controlPins = request.controlPins;
    settings.control = request.control;

    errno = 0;
    PrintMonitorHeader(out, request.format, request.statusPins, request.timestamps);
    if (const int status = CheckOutput(out, err, "monitor", errno)) return status;
    const double start = MonotonicSeconds();
    const double interval = request.intervalMs / 1000.0;
    const bool stamped = request.timestamps != Timestamps::kNone;
    auto pending = std::make_unique<PendingRows>(out, err, IsTerminal(out), start);
    for (long n = 0; !request.count || n < *request.count; ++n) {
        // Ticks keep to a fixed schedule from the first one, so a long log does not drift.
        const double due = start + static_cast<double>(n) * interval;
        if (n > 0) {
            const double now = MonotonicSeconds();
            if (due > now) {
                // What the rows and the trace hold is out while the program waits.
                if (const int status = pending->WriteOut(now)) return status;
                FlushLineTrace();
                stop.WaitUntil(due);
            }
        }
        if (stop.requested()) break;
        const double now = MonotonicSeconds();
        std::string stamp;
        if (stamped) {
            const auto wall = std::chrono::system_clock::now().time_since_epoch();
            const auto secs = std::chrono::floor<std::chrono::seconds>(wall);
            stamp = FormatWallClock(
                request.timestamps, secs.count(),
                static_cast<long>(std::chrono::nanoseconds(wall - secs).count()));
        }
        const TickRow row = ConverterTick(settings);
        RowBuffer text;
        FormatMonitorRow(&text, request.format, now - start, row, request.timestamps, stamp);
        if (const int status = pending->Add(text.view(), now)) return status;
        if (!LineTraceFault().empty()) {
            // The run stops with the rows so far written out; the fault is said once, when
            // the run is finished.
            if (const int status = pending->WriteOut(now)) return status;
            return 1;
        }
    }
    return pending->WriteOut(MonotonicSeconds());
}

}  // namespace cli
