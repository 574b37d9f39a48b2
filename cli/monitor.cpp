// monitor: the operator panel's converter-mode timer, from the command line.
#include <cerrno>
#include <cstring>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/run.h"
#include "platform/core/stop_requests.h"

namespace cli {

int RunMonitor(const Request& request, std::FILE* out, std::FILE* err) {
    TickSettings settings;
    settings.dataBits = request.dataBits;
    settings.dacVolts = request.volts;
    settings.statusPins = request.statusPins;
    settings.controlPins = request.controlPins;
    settings.control = request.control;

    const StopRequests stop;
    PrintMonitorHeader(out, request.format, request.statusPins);
    const double start = MonotonicSeconds();
    const double interval = request.intervalMs / 1000.0;
    for (long n = 0; !request.count || n < *request.count; ++n) {
        // Ticks keep to a fixed schedule from the first one, so a long log does not drift.
        if (n > 0) stop.WaitUntil(start + static_cast<double>(n) * interval);
        if (stop.requested()) break;
        const double at = MonotonicSeconds() - start;
        const TickRow row = ConverterTick(settings);
        PrintMonitorRow(out, request.format, at, row);
        if (std::ferror(out)) {
            std::fprintf(err, "pinwork-cli: monitor: cannot write the rows (%s); stopped\n",
                         std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

}  // namespace cli
