// monitor: the operator panel's converter-mode timer, from the command line.
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/pending_rows.h"
#include "cli/row_buffer.h"
#include "cli/run.h"
#include "platform/core/process.h"
#include "platform/core/stop_requests.h"
#include "platform/net/publisher.h"
#include "platform/start/engine_options.h"

namespace cli {

int RunMonitor(const Request& request, const StopRequests& stop, std::FILE* out, std::FILE* err) {
    TickSettings settings;
    settings.dataBits = request.dataBits;
    settings.dacVolts = request.volts;
    settings.statusPins = request.statusPins;
    settings.controlPins = request.controlPins;
    settings.control = request.control;

    // --publish: each row also goes to the broker as the JSON object of --format json;
    // --publish-only: to the broker alone.
    const bool publish = RunPublishes();
    const bool print = !RunPublishesOnly();
    errno = 0;
    if (print) PrintMonitorHeader(out, request.format, request.statusPins, request.timestamps);
    if (const int status = CheckOutput(out, err, "monitor", errno)) return status;
    const double start = MonotonicSeconds();
    const double interval = request.intervalMs / 1000.0;
    const bool stamped = request.timestamps != Timestamps::kNone;
    // 64 KiB of rows, off the stack.
    auto pending = std::make_unique<PendingRows>(out, err, IsTerminal(out), start);
    // The clock is read once a tick, and once more after a wait: the time a tick was found
    // due or late is the time of its row.
    double now = start;
    for (long n = 0; !request.count || n < *request.count; ++n) {
        // Ticks keep to a fixed schedule from the first one, so a long log does not drift.
        const double due = start + static_cast<double>(n) * interval;
        if (n > 0) {
            now = MonotonicSeconds();
            if (due > now) {
                // What the rows and the trace hold is out while the program waits.
                if (const int status = pending->WriteOut(now)) return status;
                FlushLineTrace();
                HandOverPublishedRows();
                stop.WaitUntil(due);
                now = MonotonicSeconds();
            }
        }
        if (stop.requested()) break;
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
        if (print) {
            FormatMonitorRow(&text, request.format, now - start, row, request.timestamps, stamp);
        }
        if (publish) {
            // The row printed when it is JSON already; otherwise made as --format json makes it.
            RowBuffer json;
            const std::string_view line =
                print && request.format == OutputFormat::kJson
                    ? text.view()
                    : FormatMonitorRow(&json, OutputFormat::kJson, now - start, row,
                                       request.timestamps, stamp);
            PublishRow(line.substr(0, line.size() - 1));  // without its line end
        }
        if (print) {
            if (const int status = pending->Add(text.view(), now)) return status;
        }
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
