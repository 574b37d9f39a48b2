// The panel program at work with the line trace and its wall clock: the operator panel's ticks
// show 100 ms apart in the trace, which is on disk while the program waits between them and
// complete once the run is finished.
#include <chrono>

#include <QElapsedTimer>

#include "app/controls.h"
#include "app_fixture.h"
#include "backends/temp_dir.h"
#include "cli/vcd_check.h"
#include "platform/core/engine_options.h"
#include "platform/ui/stop_signals.h"
#include "platform/ui/ui_engine.h"

namespace {

class TracedPanels : public AppTest {};

TEST_F(TracedPanels, TicksAreAHundredMillisecondsApartOnTheWallClock) {
    TempDir dir;
    const auto vcd = dir.path() / "panel.vcd";
    const ParsedOptions parsed =
        ParseEngineOptions({"--bench", "--trace", vcd.string(), "--trace-clock", "wall"}, false);
    ASSERT_EQ(parsed.error, "");
    std::string error;
    ASSERT_TRUE(ApplyEngineOptions(parsed.options, &error)) << error;
    ui::FlushTraceWhenIdle();
    LoadBothPanels();
    ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0));  // LPT1
    // Converter mode: every tick clocks the SPI bus, so every tick changes lines.
    ASSERT_TRUE(ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1));
    ui::SetQuitAfter(450);  // four or five ticks of the operator panel's timer
    RunUserInterface();
    ui::SetQuitAfter(-1);

    const std::string running = vcd_check::ReadFile(vcd);
    EXPECT_NE(running.find("#0\n$dumpvars\n"), std::string::npos) << "nothing on disk yet";
    ASSERT_TRUE(FinishEngine(&error)) << error;
    const std::string text = vcd_check::ReadFile(vcd);
    EXPECT_EQ(vcd_check::Incomplete(text), "");
    EXPECT_EQ(text.compare(0, running.size(), running), 0) << "what was on disk stays";
    const auto times = vcd_check::Timestamps(text);
    int pauses = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const std::uint64_t gap = times[i] - times[i - 1];
        if (gap >= 80000) {
            ++pauses;
            EXPECT_LT(gap, 1000000u) << "a wait between ticks of a second or more";
        }
    }
    EXPECT_GE(pauses, 3) << "the waits between the timer's ticks";
}

}  // namespace
