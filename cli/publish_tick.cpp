#include "cli/publish_tick.h"

#include <string_view>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/row_buffer.h"
#include "platform/core/stop_requests.h"
#include "platform/net/publisher.h"

bool PanelTicksPublished() {
    return RunPublishes();
}

void PublishPanelTick(double adcVolts, std::uint8_t status, std::uint8_t control) {
    static const double start = MonotonicSeconds();
    cli::RowBuffer json;
    const std::string_view line =
        cli::FormatMonitorRow(&json, cli::OutputFormat::kJson, MonotonicSeconds() - start,
                              cli::TickRow{adcVolts, status, control});
    PublishRow(line.substr(0, line.size() - 1));  // without its line end
    HandOverPublishedRows();  // ticks a tenth of a second apart: each row leaves at once
}
