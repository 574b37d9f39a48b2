// What the software itself costs per port access, on the bench: the engine's outp/inp
// dispatch and the board's models, without the microsecond a real ISA-timed port access
// takes. Reported per access ("per_access", seconds) and per converter cycle (the time).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/state.h"
#include "bench/bench.h"
#include "benchmarks/counting_port.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "spi/spi.h"

namespace {

// Each benchmark builds its own board, installs a port over it with UseBench, repeats one
// operation, reports through PerAccess and closes the port while the board still exists. UseBench
// also resets the shared App state, so no benchmark starts from the addresses an earlier one left.
constexpr std::uint16_t kBase = 0x378;

void UseBench(std::unique_ptr<PortBackend> port) {
    App = ApplicationState{};
    InstallPort(kBase, std::move(port));
    App.LptBase = kBase;
    App.StatusPort = kBase + 1;
    App.ControlPort = kBase + 2;
}

double Cycle(double volts) {
    InizailizeSpiBus(0x05);
    const double adc = GetADC();
    SetDAC(volts);
    return adc;
}

void PerAccess(benchmark::State& state, double accessesPerIteration) {
    // A rate divides the total by elapsed time and the invert flag flips it to seconds per access:
    // 2 accesses over 1000 iterations in 1 ms give 0.5 us.
    state.counters["per_access"] = benchmark::Counter(
        accessesPerIteration * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["accesses"] = accessesPerIteration;
}

void BM_ConverterCycle(benchmark::State& state) {
    bench::Board board;
    board.SetAdcConversionReads(static_cast<int>(state.range(0)));
    long accesses = 0;
    UseBench(std::make_unique<CountingPort>(bench::OpenBenchPort(board), &accesses));
    // This cycle's accesses are thrown away by the reset below, so perCycle describes a cycle that
    // follows another one.
    Cycle(1.0);
    accesses = 0;
    Cycle(1.0);
    const long perCycle = accesses;
    // Swaps the counting port for a plain one, so the timed loop doesn't pay for the counting;
    // perCycle already holds the result.
    UseBench(bench::OpenBenchPort(board));

    double volts = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Cycle(volts));
        // Ramps in 0.01 steps until 2.5 is reached, then restarts at 0, so successive cycles ask
        // for different voltages.
        volts = volts < 2.5 ? volts + 0.01 : 0.0;
    }
    PerAccess(state, static_cast<double>(perCycle));
    ClosePort();
}
BENCHMARK(BM_ConverterCycle)->Arg(3)->Arg(0)->Arg(100);

void BM_OutpData(benchmark::State& state) {
    bench::Board board;
    UseBench(bench::OpenBenchPort(board));
    std::uint8_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(outp(kBase, value++));
    }
    PerAccess(state, 1.0);
    ClosePort();
}
BENCHMARK(BM_OutpData);

void BM_InpStatus(benchmark::State& state) {
    bench::Board board;
    UseBench(bench::OpenBenchPort(board));
    for (auto _ : state) {
        benchmark::DoNotOptimize(inp(kBase + 1));
    }
    PerAccess(state, 1.0);
    ClosePort();
}
BENCHMARK(BM_InpStatus);

void BM_OutpControl(benchmark::State& state) {
    bench::Board board;
    UseBench(bench::OpenBenchPort(board));
    std::uint8_t value = 0;
    for (auto _ : state) {
        // The mask keeps the low four bits: after 0x0F, a value of 0x10 is written as 0x00.
        benchmark::DoNotOptimize(outp(kBase + 2, value++ & 0x0F));
    }
    PerAccess(state, 1.0);
    ClosePort();
}
BENCHMARK(BM_OutpControl);

}  // namespace

BENCHMARK_MAIN();
