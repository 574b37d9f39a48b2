// selftest's checks in-process: on the bench, on fake ports whose status lines move or
// whose control or data register does not read back, and through the ppdev backend against
// a fake kernel that answers control reads from its own copy, as parport_pc does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/state.h"
#include "backends/fake_ppdev_kernel.h"
#include "backends/temp_dir.h"
#include "bench/bench.h"
#include "cli/commands.h"
#include "cli/selftest.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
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
        {{0x78, 0x70, 0x78}, 1},        // ERROR (bit 3), the lowest line, moves
        {{0x70, 0x78, 0x7C}, 2},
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

TEST(SelfTest, TheStatusValueReportedKeepsTheFiveLinesAndDropsTheRest) {
    const struct {
        std::uint8_t read, reported;
    } cases[] = {{0x8F, 0x88}, {0xFF, 0xF8}, {0x07, 0x00}, {0x08, 0x08}};
    for (const auto& c : cases) {
        auto log = pinwork_test::UseRecordingPort();
        log->ScriptStatus({}, c.read);
        const cli::SelfTestResult r = cli::RunSelfTest(false);
        EXPECT_EQ(r.firstStatus, c.reported) << int{c.read};
        EXPECT_TRUE(r.StatusPassed());
    }
    ClosePort();
}

// The sweep's limit is two codes either way: exactly at it passes, one past it fails, and an
// ADC that reads low is judged as one that reads high.
TEST(SelfTest, TheLoopbackVerdictOnBothSidesOfItsLimit) {
    const struct {
        int dac, adc;
        int worst;
        bool passed;
    } cases[] = {
        {2048, 2048, 0, true}, {2048, 2050, 2, true}, {2048, 2051, 3, false},
        {2048, 2046, 2, true}, {2048, 2045, 3, false}, {0, 4095, 4095, false},
        {4095, 0, 4095, false}, {2048, -1, 0, false},  // never ready
    };
    for (const auto& c : cases) {
        cli::SelfTestResult r;
        r.loopbackRun = true;
        r.points = {{0.0, 0, 0}, {1.0, c.dac, c.adc}, {2.5, 4095, 4095}};
        cli::ScoreLoopback(&r);
        EXPECT_EQ(r.worstError, c.worst) << c.dac << " -> " << c.adc;
        EXPECT_EQ(r.notReady, c.adc < 0 ? 1 : 0);
        EXPECT_EQ(r.LoopbackPassed(), c.passed) << c.dac << " -> " << c.adc;
        EXPECT_EQ(r.Passed(), c.passed);
    }
}

// A port whose data lines answer with some bits held: the lines stuck are the ones that fail.
class StuckDataPort final : public PortBackend {
public:
    StuckDataPort(std::uint8_t mask, std::uint8_t level) : mask_(mask), level_(level) {}
    void WriteData(std::uint8_t value) override {
        latch_ = value;
        written_.push_back(value);
    }
    std::uint8_t ReadData() override {
        return static_cast<std::uint8_t>((latch_ & ~mask_) | (level_ & mask_));
    }
    std::uint8_t ReadStatus() override { return 0x78; }
    void WriteControl(std::uint8_t value) override { control_ = value; }
    std::uint8_t ReadControl() override { return control_; }
    static std::vector<std::uint8_t> written_;
    static std::uint8_t latch_;

private:
    std::uint8_t mask_, level_;
    std::uint8_t control_ = 0;
};
std::vector<std::uint8_t> StuckDataPort::written_;
std::uint8_t StuckDataPort::latch_ = 0;

TEST(SelfTest, DataLinesThatDoNotReadBackFailAndTheValueFoundIsPutBack) {
    const struct {
        std::uint8_t mask, level;
        int mismatches;
    } cases[] = {
        {0x00, 0x00, 0},  // every line answers
        {0x01, 0x00, 3},  // D0 stuck low: 0x55, 0x0F and 0xFF read wrong
        {0x80, 0x80, 3},  // D7 stuck high: 0x55, 0x0F and 0x00
        {0xFF, 0xFF, 6},  // nothing answers: a bus that reads all ones
    };
    for (const auto& c : cases) {
        StuckDataPort::written_.clear();
        StuckDataPort::latch_ = 0x3C;  // what the port holds before the test
        pinwork_test::UsePort(std::make_unique<StuckDataPort>(c.mask, c.level));
        const cli::SelfTestResult r = cli::RunSelfTest(false);
        SCOPED_TRACE(int{c.mask});
        EXPECT_EQ(r.dataPatterns, 7);
        EXPECT_EQ(r.dataMismatches, c.mismatches);
        EXPECT_EQ(r.DataPassed(), c.mismatches == 0);
        EXPECT_EQ(r.Passed(), c.mismatches == 0);
        ASSERT_FALSE(StuckDataPort::written_.empty());
        const std::uint8_t found =
            static_cast<std::uint8_t>((0x3C & ~c.mask) | (c.level & c.mask));
        EXPECT_EQ(StuckDataPort::written_.back(), found) << "the value read first is put back";
    }
    ClosePort();
}

// The data patterns never clock a word into the DAC: its output stays where it was.
TEST(SelfTest, TheDataCheckLeavesTheDacAsItWas) {
    UseBench();
    cli::DacCommand(0, 1.0);
    const int code = bench::TheBoard().dacCode();
    ASSERT_NE(code, 0);
    const cli::SelfTestResult r = cli::RunSelfTest(false);
    EXPECT_TRUE(r.Passed());
    EXPECT_EQ(r.dataMismatches, 0);
    EXPECT_EQ(bench::TheBoard().dacCode(), code);
    ClosePort();
}

// Through ppdev, on a fake kernel whose PPRCONTROL answers its copy of the last PPWCONTROL.
class SelfTestThroughPpdev : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path port = dir.path() / "proc" / "parport0";
        std::filesystem::create_directories(port);
        std::ofstream(port / "base-addr") << "53264\t0\n";  // a PCIe card at D010h
        std::filesystem::create_directories(dir.path() / "dev");
        SetPortFactory([this](std::uint16_t base) {
            return OpenPpdevPortWith(kernel.System(dir.path()), base);
        });
        App = ApplicationState{};
        App.LptBase = 0xD010;
        App.StatusPort = 0xD011;
        App.ControlPort = 0xD012;
        char reason[256];
        ASSERT_EQ(OpenPort(0xD010, reason, sizeof reason), PORT_OK) << reason;
    }
    void TearDown() override {
        ClosePort();
        SetPortFactory(nullptr);
        App = ApplicationState{};
    }
    static std::string Print(cli::OutputFormat format, const cli::SelfTestResult& r) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        cli::PrintSelfTest(out, format, r);
        std::fclose(out);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }

    TempDir dir;
    pinwork_test::FakeKernel kernel;
};

TEST_F(SelfTestThroughPpdev, TheControlRowIsNotCheckedAndWorkingDataLinesPass) {
    EXPECT_TRUE(ControlReadIsCopy());
    kernel.dataLatch = 0x3C;
    const cli::SelfTestResult r = cli::RunSelfTest(false);
    EXPECT_FALSE(r.controlChecked);
    EXPECT_EQ(r.controlPatterns, 0) << "no control pattern is written to be read back";
    EXPECT_TRUE(r.DataPassed());
    EXPECT_TRUE(r.Passed());
    EXPECT_EQ(kernel.dataLatch, 0x3C) << "the data register is put back";
    const std::string text = Print(cli::OutputFormat::kText, r);
    EXPECT_NE(text.find("  control register  not checked: the kernel answers from its own "
                        "copy\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("control register  pass"), std::string::npos) << text;
    EXPECT_NE(text.find("  data register     pass  7 patterns read back as written\n"),
              std::string::npos) << text;
    EXPECT_NE(Print(cli::OutputFormat::kCsv, r).find("\ncontrol_readback,,,0\ndata_readback,1,0,0\n"),
              std::string::npos);
    EXPECT_NE(Print(cli::OutputFormat::kJson, r).find("\"control_readback\":{\"passed\":null,"),
              std::string::npos);
}

TEST_F(SelfTestThroughPpdev, APortWhoseDataLinesDoNotReadBackFails) {
    kernel.dataLines = 0xFF;  // nothing drives the lines: an absent or dead port
    const cli::SelfTestResult r = cli::RunSelfTest(false);
    EXPECT_FALSE(r.DataPassed());
    EXPECT_FALSE(r.Passed());
    EXPECT_EQ(r.dataWrote, 0xAA);
    EXPECT_EQ(r.dataRead, 0xFF);
    const std::string text = Print(cli::OutputFormat::kText, r);
    EXPECT_NE(text.find("  data register     FAIL  7 patterns, 6 read back wrong (wrote 0xAA, "
                        "read 0xFF)"),
              std::string::npos) << text;
    EXPECT_NE(text.find("Result: FAIL\n"), std::string::npos) << text;
}

}  // namespace
