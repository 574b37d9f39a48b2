// Renders the bus view on the bench to a PNG, the way a person sees it after a minute of
// converter-mode ticks with the DAC following a slow sine and the ADC measuring it:
//   render_bus_view OUT.png [dead]
// With "dead", the ADC's output is stuck low for the last two seconds: every read times out.
// The ticks are dated a minute back to now, 100 ms apart, as the operator panel's timer
// makes them, so the chart is full without waiting a minute.
#include <cstdio>
#include <string>

#include <QApplication>

#include "bus_scene.h"
#include "platform/bus/ui/bus_view.h"

int main(int argc, char* argv[]) {
    const bool dead = argc == 3 && std::string(argv[2]) == "dead";
    if (argc != 2 && !dead) {
        std::fprintf(stderr, "usage: render_bus_view OUT.png [dead]\n");
        return 2;
    }
    ui_testing::Application();
    RegisterProgramTables();
    auto recorder = std::make_shared<BusRecorder>();
    if (!bus_scene::Start(recorder)) return 1;
    ui::SetTimerTickObserver(nullptr);         // the ticks are dated here
    bench::TheBoard().SetStatusPin(10, true);  // ACK
    bench::TheBoard().SetStatusPin(13, true);  // SELECT
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DATA, std::uint8_t{0x0A});
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_CTRL_INIT, 1);
    ui::BusView view(recorder);
    view.resize(1180, 940);
    view.show();
    const auto start = BusClock::now() - std::chrono::seconds(60);
    for (int i = 0; i < 600; ++i) {
        const auto when = start + std::chrono::milliseconds(100 * i);
        if (dead && i == 580) bench::TheBoard().SetAdcFault(bench::AdcFault::kDead);
        recorder->MarkTick(when);
        bus_scene::SineTicks(1, i);
        if (i % 3 == 0) view.Refresh(when);
    }
    view.Refresh(start + std::chrono::seconds(60));
    QApplication::processEvents();  // the layout follows the texts just set
    QString error;
    const bool ok = view.ExportPng(QString::fromLocal8Bit(argv[1]), &error);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", argv[1]);
    bus_scene::Stop();
    return ok ? 0 : 1;
}
