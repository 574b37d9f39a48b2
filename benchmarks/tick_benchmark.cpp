// Cost of one operator-panel timer tick with the real panel file on the bench: the controls
// read and written through the panel toolkit plus the port traffic of the tick.
//   QT_QPA_PLATFORM=offscreen build/default/bin/tick_benchmarks
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSpinBox>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/pinwork.h"
#include "app/state.h"
#include "bench/bench.h"
#include "panel/controls.h"
#include "panel/operator.h"
#include "platform/bus/bus_recorder.h"
#include "platform/bus/ui/bus_view.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/ui.h"

namespace {

// With a recorder, the port is opened through the bus view's decorator, as the panel
// program opens it.
int OperatorPanelOnTheBench(int mode, std::shared_ptr<BusRecorder> recorder = nullptr) {
    static int panel = LoadPanel(0, "Pinwork.uir", 1);
    bench::TheBoard().Reset();
    App = ApplicationState{};
    App.OperatorPanel = panel;
    App.LptBase = 0x378;
    App.StatusPort = 0x379;
    App.ControlPort = 0x37A;
    if (recorder) {
        SetPortFactory([](std::uint16_t) {
            PortOpenResult r;
            r.port = bench::OpenBenchPort(bench::TheBoard());
            return r;
        });
        SetPortDecorator(RecordWhileOn(recorder));
        char reason[256];
        OpenPort(App.LptBase, reason, sizeof reason);
    } else {
        InstallPort(App.LptBase, bench::OpenBenchPort(bench::TheBoard()));
    }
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

// The tick as the engine delivers it with the bus view set up: the tick marker runs, then
// the callback. Closed, the recorder is not on the port and marks nothing; open, it stores
// each access and marks the tick. Decoding and drawing are the view's refresh, below.
void BusViewTick(benchmark::State& state, int mode, bool open) {
    auto recorder = std::make_shared<BusRecorder>();
    const int panel = OperatorPanelOnTheBench(mode, recorder);
    if (open) StartRecording(recorder);
    const std::function<void()> markTick = MarkTicksWhileOn(recorder);
    for (auto _ : state) {
        markTick();
        Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    }
    StopRecording(recorder);
    if (open) {
        state.counters["accesses_per_tick"] =
            static_cast<double>(recorder->end()) / static_cast<double>(state.iterations());
    }
}
void BM_ConverterModeTick_BusViewClosed(benchmark::State& s) { BusViewTick(s, 1, false); }
void BM_ConverterModeTick_BusViewOpen(benchmark::State& s) { BusViewTick(s, 1, true); }
void BM_RegisterModeTick_BusViewClosed(benchmark::State& s) { BusViewTick(s, 0, false); }
void BM_RegisterModeTick_BusViewOpen(benchmark::State& s) { BusViewTick(s, 0, true); }
BENCHMARK(BM_ConverterModeTick_BusViewClosed);
BENCHMARK(BM_ConverterModeTick_BusViewOpen);
BENCHMARK(BM_RegisterModeTick_BusViewClosed);
BENCHMARK(BM_RegisterModeTick_BusViewOpen);

// One refresh of the open view after one converter-mode tick: the new accesses taken and
// decoded, the shown range found, the values and descriptions set; and, apart, one drawing
// of the whole window. Both run at most at the screen's rate, whatever the tick rate.
void BM_BusViewRefreshPerTick(benchmark::State& state) {
    auto recorder = std::make_shared<BusRecorder>();
    const int panel = OperatorPanelOnTheBench(1, recorder);
    ui::BusView view(recorder);
    view.resize(1180, 940);
    view.show();
    for (auto _ : state) {
        MarkTicksWhileOn(recorder)();
        Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
        view.Refresh();
    }
}
BENCHMARK(BM_BusViewRefreshPerTick);

// The whole window drawn with the chart full: `range(0)` ticks 100 ms apart (600: the
// default minute, 36000: an hour at the longest span).
void BM_BusViewDraw(benchmark::State& state) {
    auto recorder = std::make_shared<BusRecorder>();
    const int panel = OperatorPanelOnTheBench(1, recorder);
    ui::BusView view(recorder);
    view.resize(1180, 940);
    view.show();
    const int ticks = static_cast<int>(state.range(0));
    const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(100) * ticks;
    for (int i = 0; i < ticks; ++i) {
        const auto when = start + std::chrono::milliseconds(100) * i;
        recorder->MarkTick(when);
        SetCtrlVal(panel, OPERATOR_DAC, 1.25 + (i % 200) / 200.0);
        Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
        if (i % 100 == 0) view.Refresh(when);  // the recorder holds the last 64K accesses
    }
    view.Refresh(start + std::chrono::milliseconds(100) * ticks);
    if (ticks > 600) {
        for (auto* spin : view.findChildren<QSpinBox*>()) {
            if (spin->accessibleName().startsWith(QLatin1String("Chart span"))) spin->setValue(3600);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_BusViewDraw)->Arg(600)->Arg(36000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RegisterProgramTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClosePort();
    return 0;
}
