// Cost of loading each real panel file, offscreen, and of the check of its XML alone (the
// part of the load that guards the form builder):
//   QT_QPA_PLATFORM=offscreen build/default/bin/panel_load_benchmarks
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include "app/pinwork.h"
#include "platform/ui.h"
#include "platform/ui/panel/panel_schema.h"
#include "platform/ui/ui_testing.h"

namespace {

// The benchmark argument indexes this table, which also supplies the row labels. One benchmark
// repeats ui::CheckPanelXml on bytes held in memory; the other calls LoadPanel with the path, so
// its time covers the whole load. An entry added here is measured only once it also has an Arg on
// both registrations.
const char* const kFiles[] = {"RavididedAzoz.uir", "Pinwork.uir"};

void BM_CheckPanelXml(benchmark::State& state) {
    QFile file(QStringLiteral(PINWORK_RESOURCE_DIR "/") + QLatin1String(kFiles[state.range(0)]));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the panel file cannot be read");
        return;
    }
    // Read once, ahead of the loop, so file access stays out of the check's time.
    const QByteArray bytes = file.readAll();
    QString fault;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::CheckPanelXml(bytes, &fault));
    }
    state.SetLabel(kFiles[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CheckPanelXml)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadPanel(benchmark::State& state) {
    const std::string path = std::string(PINWORK_RESOURCE_DIR "/") + kFiles[state.range(0)];
    for (auto _ : state) {
        const int panel = LoadPanel(0, path.c_str(), 1);
        if (panel < 0) state.SkipWithError("the panel file did not load");
        // The reset between loads is left out of the timing, so the figure is for LoadPanel alone.
        state.PauseTiming();
        ui_testing::ResetEngine();
        state.ResumeTiming();
    }
    state.SetLabel(kFiles[state.range(0)]);
}
BENCHMARK(BM_LoadPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes before the benchmarks because Qt requires an application object before any widget is
    // constructed.
    ui_testing::Application();
    RegisterProgramTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
