// Cost of one operator-panel timer tick with the real panel file on the bench: the controls
// read and written through the panel toolkit plus the port traffic of the tick.
//   QT_QPA_PLATFORM=offscreen build/default/bin/tick_benchmarks
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>
#include <memory>

#include "app/controls.h"
#include "app/state.h"
#include "bench/bench.h"
#include "panel/operator.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/ui.h"

namespace {

int OperatorPanelOnTheBench(int mode) {
    static int panel = LoadPanel(0, "Pinwork.uir", 1);
    bench::TheBoard().Reset();
    App = ApplicationState{};
    App.OperatorPanel = panel;
    App.LptBase = 0x378;
    App.StatusPort = 0x379;
    App.ControlPort = 0x37A;
    InstallPort(App.LptBase, bench::OpenBenchPort(bench::TheBoard()));
    SetCtrlVal(panel, OPERATOR_MODE, mode);
    SetCtrlVal(panel, OPERATOR_DAC, 1.0);
    SetCtrlVal(panel, OPERATOR_DATA, std::uint8_t{0x05});
    return panel;
}

void BM_ConverterModeTick(benchmark::State& state) {
    const int panel = OperatorPanelOnTheBench(1);
    for (auto _ : state) {
        Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    }
    double reading = 0;
    GetCtrlVal(panel, OPERATOR_ADC, &reading);
    state.counters["adc_volts"] = reading;
}
BENCHMARK(BM_ConverterModeTick);

// The same tick when every tick changes what the panel shows: a status lamp flips and the ADC
// reading moves, so the indicator, the reading's text and assistive technology are updated.
void BM_ConverterModeTickEverythingChanges(benchmark::State& state) {
    const int panel = OperatorPanelOnTheBench(1);
    bench::Board& board = bench::TheBoard();
    bool high = false;
    for (auto _ : state) {
        high = !high;
        board.SetStatusPin(12, high);
        board.SetAdcInputVolts(high ? 1.0 : 2.0);
        Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    }
    board.SetAdcInputLoopback();
}
BENCHMARK(BM_ConverterModeTickEverythingChanges);

// A port that answers at once with a ready ADC and takes every write: what remains of the tick
// is the panel's own share (controls read and written) and the bus procedures.
class QuietPort : public PortBackend {
public:
    void WriteData(std::uint8_t value) override { data_ = value; }
    std::uint8_t ReadData() override { return data_; }
    std::uint8_t ReadStatus() override { return 0x08; }  // ERROR high: ready, then ones
    void WriteControl(std::uint8_t value) override { control_ = value; }
    std::uint8_t ReadControl() override { return control_; }

private:
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
};

void BM_ConverterModeTickQuietPort(benchmark::State& state) {
    const int panel = OperatorPanelOnTheBench(1);
    InstallPort(App.LptBase, std::make_unique<QuietPort>());
    for (auto _ : state) {
        Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    }
}
BENCHMARK(BM_ConverterModeTickQuietPort);

void BM_RegisterModeTick(benchmark::State& state) {
    const int panel = OperatorPanelOnTheBench(0);
    for (auto _ : state) {
        Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    }
}
BENCHMARK(BM_RegisterModeTick);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClosePort();
    return 0;
}
