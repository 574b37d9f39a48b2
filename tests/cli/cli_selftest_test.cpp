// selftest's checks in-process: on the bench, and on fake ports whose status lines move or
// whose control register does not read back.
#include <memory>

#include <gtest/gtest.h>

#include "app/state.h"
#include "bench/bench.h"
#include "cli/selftest.h"
#include "platform/io.h"
#include "support/recording_port.h"

namespace {

using pinwork_test::Access;

// The bench's port behind a recording port, with the board fresh.
std::shared_ptr<pinwork_test::PortLog> UseBench() {
    bench::TheBoard().Reset();
    return pinwork_test::UseRecordingPort(bench::OpenBenchPort(bench::TheBoard()));
}

// A port whose control register reads back `stuck` whatever is written (pins that a
// faulty port, or one with the control lines wired as inputs, shows instead).
class StuckControlPort final : public PortBackend {
public:
    explicit StuckControlPort(std::uint8_t stuck) : stuck_(stuck) {}
    void WriteData(std::uint8_t) override {}
    std::uint8_t ReadData() override { return 0; }
    std::uint8_t ReadStatus() override { return 0x78; }
    void WriteControl(std::uint8_t value) override { written_.push_back(value); }
    std::uint8_t ReadControl() override { return stuck_; }
    static std::vector<std::uint8_t> written_;

private:
    std::uint8_t stuck_;
};
std::vector<std::uint8_t> StuckControlPort::written_;

TEST(SelfTest, PassesOnTheBenchAndLeavesTheDacAtZero) {
    auto log = UseBench();
    const cli::SelfTestResult r = cli::RunSelfTest(true);
    EXPECT_TRUE(r.Passed());
    ASSERT_EQ(r.points.size(), static_cast<std::size_t>(cli::kSelfTestLoopbackPoints));
    EXPECT_EQ(r.points.front().dacCode, 0);
    EXPECT_EQ(r.points.back().dacCode, 4095) << "2.5 V is the top code";
    for (const cli::LoopbackPoint& p : r.points) EXPECT_EQ(p.adcCode, p.dacCode) << p.volts;
    EXPECT_EQ(r.worstError, 0);
    EXPECT_EQ(bench::TheBoard().dacCode(), 0);
    // The control register is left as it was found.
    EXPECT_EQ(log->Values(Access::kWriteControl).back(), 0x00);
}

TEST(SelfTest, TheLoopbackFailsBeyondTwoCodes) {
    // A fixed ADC input instead of the DAC's output: the sweep meets it at one point only.
    auto log = UseBench();
    bench::TheBoard().SetAdcInputVolts(1.25);
    const cli::SelfTestResult r = cli::RunSelfTest(true);
    EXPECT_FALSE(r.LoopbackPassed());
    EXPECT_FALSE(r.Passed());
    EXPECT_EQ(r.worstError, 2048) << "the point at 0 V, read as 1.25 V (code 2048)";
    EXPECT_TRUE(r.StatusPassed());
    EXPECT_TRUE(r.ControlPassed());

    // Without the sweep the port itself passes.
    UseBench();
    bench::TheBoard().SetAdcInputVolts(1.25);
    const cli::SelfTestResult noSweep = cli::RunSelfTest(false);
    EXPECT_TRUE(noSweep.Passed());
    EXPECT_FALSE(noSweep.loopbackRun);
}

TEST(SelfTest, ADeadAdcFailsAtEveryPoint) {
    UseBench();
    bench::TheBoard().SetAdcFault(bench::AdcFault::kDead);
    const cli::SelfTestResult r = cli::RunSelfTest(true);
    EXPECT_EQ(r.notReady, cli::kSelfTestLoopbackPoints);
    EXPECT_FALSE(r.Passed());
}

TEST(SelfTest, StatusLinesThatMoveFailButUnwiredBitsDoNot) {
    const struct {
        std::vector<std::uint8_t> reads;
        int changes;
    } cases[] = {
        {{0x78, 0x78, 0x78}, 0},
        {{0x78, 0x7F, 0x7A, 0x79}, 0},  // bits 2 to 0 are no lines of the port
        {{0x78, 0x68}, 1},              // PAPER END (bit 5) drops
        {{0x78, 0xF8, 0x78, 0xF8}, 2},  // BUSY toggles
    };
    for (const auto& c : cases) {
        auto log = pinwork_test::UseRecordingPort();
        log->ScriptStatus(c.reads, c.reads[0]);
        const cli::SelfTestResult r = cli::RunSelfTest(false);
        EXPECT_EQ(r.statusChanges, c.changes);
        EXPECT_EQ(r.StatusPassed(), c.changes == 0);
        EXPECT_EQ(log->Count(Access::kReadStatus), cli::kSelfTestStatusReads);
    }
}

TEST(SelfTest, AControlRegisterThatDoesNotReadBackFailsAndIsPutBack) {
    StuckControlPort::written_.clear();
    pinwork_test::UsePort(std::make_unique<StuckControlPort>(0xEF));  // low nibble stuck 0xF
    const cli::SelfTestResult r = cli::RunSelfTest(false);
    EXPECT_EQ(r.controlPatterns, 4);
    EXPECT_EQ(r.controlMismatches, 3) << "only the all-on pattern matches";
    EXPECT_EQ(r.controlWrote, 0xE5) << "the bits above the four lines are kept";
    EXPECT_EQ(r.controlRead, 0xEF);
    EXPECT_FALSE(r.Passed());
    EXPECT_EQ(StuckControlPort::written_.back(), 0xEF) << "the value found is written back";
    ClosePort();
}

}  // namespace
