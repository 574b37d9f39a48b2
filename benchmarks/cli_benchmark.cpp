// What pinwork-cli's monitor costs per tick on the bench, beside the bare converter cycle
// it is made of: the whole command (`monitor --interval 0` into /dev/null), one tick's port
// work alone, and one row formatted and written. "per_tick" is seconds per tick.
//   build/default/bin/cli_benchmarks
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/state.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/run.h"
#include "platform/io.h"
#include "platform/start/engine_options.h"
#include "spi/spi.h"

namespace {

constexpr long kTicksPerRun = 10000;

std::FILE* DevNull() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    return file;
}

// The bench as `pinwork-cli --bench` sets it up, with LPT1 chosen and open.
bool OpenBench(benchmark::State& state) {
    ParsedOptions parsed = ParseEngineOptions({"--bench"}, true);
    std::string why = "--bench is not offered in this program";
    if (parsed.options.backend != PortBackendKind::kPlugin ||
        !ApplyEngineOptions(parsed.options, &why) || !cli::ChoosePort({1, 0}, &why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

void PerTick(benchmark::State& state, double ticksPerIteration) {
    state.counters["per_tick"] = benchmark::Counter(
        ticksPerIteration * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The operator panel's converter cycle and nothing else: bus idle, ADC read, DAC write.
void BM_BareConverterCycle(benchmark::State& state) {
    if (!OpenBench(state)) return;
    for (auto _ : state) {
        InizailizeSpiBus(0x05);
        benchmark::DoNotOptimize(GetADC());
        benchmark::DoNotOptimize(SetDAC(1.0));
    }
    PerTick(state, 1.0);
    ClosePort();
}
BENCHMARK(BM_BareConverterCycle);

// monitor's tick without its row: the cycle plus the status read and the control write.
void BM_CliConverterTick(benchmark::State& state) {
    if (!OpenBench(state)) return;
    cli::TickSettings settings;
    settings.dataBits = 0x05;
    settings.dacVolts = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cli::ConverterTick(settings));
    }
    PerTick(state, 1.0);
    ClosePort();
}
BENCHMARK(BM_CliConverterTick);

const char* FormatName(cli::OutputFormat format) {
    return format == cli::OutputFormat::kText ? "text"
           : format == cli::OutputFormat::kCsv ? "csv"
                                               : "json";
}

// One row, formatted only (into a buffer in memory).
void BM_MonitorRowFormat(benchmark::State& state) {
    const auto format = static_cast<cli::OutputFormat>(state.range(0));
    state.SetLabel(FormatName(format));
    double seconds = 0.0;
    for (auto _ : state) {
        cli::RowBuffer text;
        benchmark::DoNotOptimize(
            cli::FormatMonitorRow(&text, format, seconds, {0.999755859375, 0x78, 0x0B}));
        seconds += 0.0001;
    }
    PerTick(state, 1.0);  // one row a tick
}
BENCHMARK(BM_MonitorRowFormat)->DenseRange(0, 2);

// One row as monitor writes it: formatted, written and flushed (one write to /dev/null).
void BM_MonitorRowPrint(benchmark::State& state) {
    const auto format = static_cast<cli::OutputFormat>(state.range(0));
    state.SetLabel(FormatName(format));
    double seconds = 0.0;
    for (auto _ : state) {
        cli::PrintMonitorRow(DevNull(), format, seconds, {0.999755859375, 0x78, 0x0B});
        seconds += 0.0001;
    }
    PerTick(state, 1.0);
}
BENCHMARK(BM_MonitorRowPrint)->DenseRange(0, 2);

// The whole command, `pinwork-cli --bench monitor --interval 0 --count 10000 > /dev/null`,
// in-process: parsing, bench set-up and port choice once per 10000 ticks.
void BM_CliMonitor(benchmark::State& state) {
    const auto format = static_cast<cli::OutputFormat>(state.range(0));
    state.SetLabel(FormatName(format));
    const std::vector<std::string> args = {"--bench", "monitor", "--interval", "0",
                                           "--count", std::to_string(kTicksPerRun),
                                           "--dac", "1.0", "--format", FormatName(format)};
    for (auto _ : state) {
        if (cli::RunCli(args, DevNull(), stderr) != 0) {
            state.SkipWithError("monitor failed");
            break;
        }
    }
    PerTick(state, static_cast<double>(kTicksPerRun));
    ClosePort();
}
BENCHMARK(BM_CliMonitor)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
