// The panel program at work with the line trace and its wall clock: the operator panel's ticks
// show 100 ms apart in the trace, which is on disk while the program waits between them and
// complete once the run is finished.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <QElapsedTimer>

#include "panel/controls.h"
#include "app_fixture.h"
#include "backends/temp_dir.h"
#include "cli/vcd_check.h"
#include "platform/net/publisher.h"
#include "platform/start/engine_options.h"
#include "platform/ui/panel/ui_engine.h"
#include "platform/ui/posix/stop_signals.h"

namespace {

class TracedPanels : public AppTest {
protected:
    // The panels on the bench with the line trace that `trace` (the options after --bench)
    // asks for, LPT1 chosen and converter mode on: every tick clocks the SPI bus, so every
    // tick changes lines.
    void StartTracedConverterMode(std::vector<std::string> trace) {
        trace.insert(trace.begin(), "--bench");
        const ParsedOptions parsed = ParseEngineOptions(trace, false);
        ASSERT_EQ(parsed.error, "");
        std::string error;
        ASSERT_TRUE(ApplyEngineOptions(parsed.options, &error)) << error;
        ui::FlushTraceWhenIdle();
        LoadBothPanels();
        ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0));  // LPT1
        ASSERT_TRUE(ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1));
    }
};

// Under ThreadSanitizer the panels' first paint holds the operator panel's first tick back by
// some 300 ms: the runs below that wait for ticks are that much longer there, to hold as many.
#if defined(__SANITIZE_THREAD__)
constexpr int kFirstTickLateMs = 400;
#else
constexpr int kFirstTickLateMs = 0;
#endif

TEST_F(TracedPanels, TicksAreAHundredMillisecondsApartOnTheWallClock) {
    TempDir dir;
    const auto vcd = dir.path() / "panel.vcd";
    ASSERT_NO_FATAL_FAILURE(
        StartTracedConverterMode({"--trace", vcd.string(), "--trace-clock", "wall"}));
    std::string error;
    ui::SetQuitAfter(450 + kFirstTickLateMs);  // four or five ticks of the operator panel's timer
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

namespace {

// Restores the file-size limit of the test process, and takes SIGXFSZ back, however the test
// ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// A trace that stops being written in the middle of the run (a full disk; here a file-size
// limit) is said in the window as well as on stderr, once, and the run goes on.
TEST_F(TracedPanels, ATraceThatFailsMidRunIsSaidInTheWindowOnce) {
    TempDir dir;
    const auto vcd = dir.path() / "panel.vcd";
    ASSERT_NO_FATAL_FAILURE(StartTracedConverterMode({"--trace", vcd.string()}));
    std::string error;
    popups_.clear();
    {
        // A few hundred bytes past what is on disk: the first converter-mode tick goes past.
        const FileSizeLimit limit(std::filesystem::file_size(vcd) + 256);
        ui::SetQuitAfter(550 + kFirstTickLateMs);
        RunUserInterface();
        ui::SetQuitAfter(-1);
        FinishEngine(&error);
    }
    ASSERT_EQ(popups_.size(), 1u) << "one message, not one per tick";
    EXPECT_EQ(popups_[0].first, "Trace stopped");
    EXPECT_NE(popups_[0].second.find("File too large"), std::string::npos) << popups_[0].second;
    EXPECT_NE(popups_[0].second.find("status 1"), std::string::npos) << popups_[0].second;
    EXPECT_NE(error, "") << "the end of the run says the trace is not complete";
}

}  // namespace

namespace {

// A fault the publisher says while the run goes on (here noted as its thread notes one)
// reaches the window once, when the event loop is next about to wait; none without one.
TEST_F(TracedPanels, APublishingFaultIsSaidInTheWindowOnce) {
    LoadBothPanels();
    ui::ShowPublishFaultsWhenIdle();
    popups_.clear();
    ui::SetQuitAfter(60);
    RunUserInterface();
    EXPECT_TRUE(popups_.empty()) << "a box with no fault to say";

    NotePublishFault("lost the broker at mqtt://broker/lab/b1; reconnecting");
    ui::SetQuitAfter(60);
    RunUserInterface();
    ui::SetQuitAfter(120);
    RunUserInterface();
    ui::SetQuitAfter(-1);
    ASSERT_EQ(popups_.size(), 1u) << "said once, not at every wait";
    EXPECT_EQ(popups_[0].first, "Publishing");
    EXPECT_EQ(popups_[0].second.rfind("lost the broker at mqtt://broker/lab/b1; reconnecting\n", 0),
              0u)
        << popups_[0].second;
}

}  // namespace
