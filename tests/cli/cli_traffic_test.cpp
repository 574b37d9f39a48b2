// The port traffic of pinwork-cli's converter commands against the operator panel's own
// timer tick: both run in-process on the bench through a recording port, the panel's `Read`
// over fake panel controls, and their recorded register accesses are compared.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/state.h"
#include "bench/bench_backend.h"
#include "cli/commands.h"
#include "panel/controls.h"
#include "fake_panels.h"
#include "panel/operator.h"
#include "platform/ui.h"
#include "support/recording_port.h"

namespace {

using pinwork_test::Access;
using pinwork_test::PortAccess;
using pinwork_test::PortLog;

constexpr int kOperatorPanel = 7;

struct TickSetup {
    const char* name;
    bench::BenchOptions bench;  // the board's settings (faults, inputs)
    std::uint8_t panelData;  // OPERATOR_DATA on the panel, all eight bits
    cli::TickSettings cli;   // the same settings as the command line gives them
};

void PrintTo(const TickSetup& s, std::ostream* os) {
    *os << s.name;
}

// A board at power-on with `options`, behind a recording port chosen as LPT1.
std::shared_ptr<PortLog> FreshBench(const bench::BenchOptions& options) {
    bench::Board& board = bench::TheBoard();
    bench::ConfigureBoard(board, options);
    auto log = pinwork_test::UseRecordingPort(bench::OpenBenchPort(board));
    App.OperatorPanel = kOperatorPanel;
    return log;
}

// The operator panel in converter mode with the settings of `s`.
void SetPanel(const TickSetup& s) {
    fake_panels::Clear();
    const int p = kOperatorPanel;
    fake_panels::Set(p, OPERATOR_MODE, 1);
    fake_panels::Set(p, OPERATOR_DATA, s.panelData);
    fake_panels::Set(p, OPERATOR_DAC, s.cli.dacVolts);
    fake_panels::Set(p, OPERATOR_STATUS_PIN_LEVELS, s.cli.statusPins ? 1 : 0);
    fake_panels::Set(p, OPERATOR_CTRL_PIN_LEVELS, s.cli.controlPins ? 1 : 0);
    fake_panels::Set(p, OPERATOR_CTRL_STROBE, s.cli.control.strobe ? 1 : 0);
    fake_panels::Set(p, OPERATOR_CTRL_AUTOFEED, s.cli.control.autoFeed ? 1 : 0);
    fake_panels::Set(p, OPERATOR_CTRL_INIT, s.cli.control.init ? 1 : 0);
    fake_panels::Set(p, OPERATOR_CTRL_SELECT_IN, s.cli.control.selectIn ? 1 : 0);
}

void PanelTick() {
    Read(kOperatorPanel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
}

int Indicator(int control) {
    return std::get<int>(fake_panels::Get(kOperatorPanel, control));
}

bench::BenchOptions Bench(bench::AdcFault fault = bench::AdcFault::kNone,
                          std::optional<double> adcVolts = std::nullopt,
                          std::optional<std::uint8_t> status = std::nullopt,
                          std::optional<int> conversionReads = std::nullopt) {
    bench::BenchOptions o;
    o.adcFault = fault;
    o.adcVolts = adcVolts;
    o.status = status;
    o.conversionReads = conversionReads;
    return o;
}

const TickSetup kSetups[] = {
    {"loopback_1V", Bench(), 0x00, {0x00, 1.0, false, false, {}}},
    // The panel's data value 0x3A reaches the bus as 0x0A, the tool's --data 10.
    {"loopback_high_data_bits", Bench(bench::AdcFault::kNone, std::nullopt, 0xF0), 0x3A,
     {0x0A, 2.0, true, true, {true, false, true, false}}},
    {"fixed_input_slow", Bench(bench::AdcFault::kNone, 1.7, 0x50, 1000), 0x05,
     {0x05, 0.5, false, false, {false, true, false, true}}},
    {"absent_adc_low_request", Bench(bench::AdcFault::kAbsent), 0x0F,
     {0x0F, -0.5, true, false, {true, true, true, true}}},
    {"dead_adc_clamped_request", Bench(bench::AdcFault::kDead, std::nullopt, 0x90), 0x09,
     {0x09, 3.0, false, true, {false, false, false, true}}},
};

class CliTraffic : public testing::TestWithParam<TickSetup> {};

// monitor's tick makes the panel tick's calls in the panel tick's order: three ticks on two
// fresh boards give the same register accesses, byte for byte, and the same readings.
TEST_P(CliTraffic, MonitorTickIsThePanelTick) {
    const TickSetup& s = GetParam();
    std::vector<PortAccess> panel;
    std::vector<double> panelAdc;
    std::vector<int> panelIndicators;
    auto log = FreshBench(s.bench);
    SetPanel(s);
    for (int tick = 0; tick < 3; ++tick) {
        PanelTick();
        panelAdc.push_back(std::get<double>(fake_panels::Get(kOperatorPanel, OPERATOR_ADC)));
        for (int c : {OPERATOR_STATUS_BUSY, OPERATOR_STATUS_ACK, OPERATOR_STATUS_PAPER_END,
                      OPERATOR_STATUS_SELECT}) {
            panelIndicators.push_back(Indicator(c));
        }
    }
    panel = log->accesses;

    log = FreshBench(s.bench);
    std::vector<double> cliAdc;
    std::vector<int> cliIndicators;
    std::vector<std::uint8_t> cliControl;
    for (int tick = 0; tick < 3; ++tick) {
        const cli::TickRow row = cli::ConverterTick(s.cli);
        cliAdc.push_back(row.adcVolts);
        for (int bit : {7, 6, 5, 4}) cliIndicators.push_back((row.status >> bit) & 1);
        cliControl.push_back(row.control);
    }

    ASSERT_GT(panel.size(), 3u * 40) << "a tick writes the bus at least 40 times";
    EXPECT_EQ(log->accesses, panel);
    EXPECT_EQ(cliAdc, panelAdc);
    EXPECT_EQ(cliIndicators, panelIndicators);
    // The control byte the row reports is the one the port received.
    const std::vector<std::uint8_t> written = log->Values(Access::kWriteControl);
    EXPECT_EQ(cliControl, written);
}

// adc and dac each do their part of a tick after putting the bus idle, each as a run of its
// own on a board at power-on: the adc run is the tick's start, and the dac run after its idle
// write is the part of the tick between the ADC read and the status read.
TEST_P(CliTraffic, AdcAndDacAreThePanelTicksConverterTraffic) {
    const TickSetup& s = GetParam();
    auto log = FreshBench(s.bench);
    SetPanel(s);
    PanelTick();
    const std::vector<PortAccess> tick = log->accesses;
    const double panelAdc = std::get<double>(fake_panels::Get(kOperatorPanel, OPERATOR_ADC));

    log = FreshBench(s.bench);
    const double adc = cli::AdcCommand(s.cli.dataBits);
    const std::vector<PortAccess> adcRun = log->accesses;
    EXPECT_EQ(adc, panelAdc);
    ASSERT_LE(adcRun.size(), tick.size());
    EXPECT_EQ(adcRun, std::vector<PortAccess>(tick.begin(), tick.begin() + adcRun.size()));

    log = FreshBench(s.bench);
    const cli::DacResult dac = cli::DacCommand(s.cli.dataBits, s.cli.dacVolts);
    const std::vector<PortAccess> dacRun = log->accesses;
    EXPECT_EQ(dac.code, bench::TheBoard().dacCode());
    ASSERT_FALSE(dacRun.empty());
    EXPECT_EQ(dacRun.front(), tick.front()) << "both start with the same idle write";
    if (s.bench.adcFault == bench::AdcFault::kDead) {
        // The timed-out read leaves the ADC selected: the tick's DAC frame then runs with
        // data bit 4 low, the dac command's with the bus idle. Only the start is shared.
        return;
    }
    std::vector<PortAccess> expected = adcRun;
    expected.insert(expected.end(), dacRun.begin() + 1, dacRun.end());
    ASSERT_EQ(tick.size(), expected.size() + 2);
    EXPECT_EQ(tick[tick.size() - 2].kind, Access::kReadStatus);
    EXPECT_EQ(tick[tick.size() - 1].kind, Access::kWriteControl);
    expected.push_back(tick[tick.size() - 2]);
    expected.push_back(tick[tick.size() - 1]);
    EXPECT_EQ(tick, expected);
}

INSTANTIATE_TEST_SUITE_P(Bench, CliTraffic, testing::ValuesIn(kSetups),
                         [](const testing::TestParamInfo<TickSetup>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
