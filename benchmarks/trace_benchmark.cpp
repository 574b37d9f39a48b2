// What the line trace costs: one tick of pinwork-cli's monitor at --interval 0 on the bench
// (the operator panel's converter-mode tick and its CSV row, written and flushed as the
// command does), without a trace and with one into a file. The ratio of the two is the price
// of tracing a run.
//   build/default/bin/trace_benchmarks
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/state.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "platform/io.h"
#include "platform/start/engine_options.h"

namespace {

constexpr std::uint16_t kBase = 0x378;

void BM_CliTick(benchmark::State& state) {
    const int traced = static_cast<int>(state.range(0));  // 0 none, 1 a file, 2 /dev/null
    char dir[] = "/tmp/pinwork-trace-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string vcd = std::string(dir) + "/tick.vcd";
    std::vector<std::string> args = {"--bench"};
    if (traced != 0) args.insert(args.end(), {"--trace", traced == 1 ? vcd : "/dev/null"});
    const ParsedOptions parsed = ParseEngineOptions(args, false);
    std::string error = parsed.error;
    if (!error.empty() || !ApplyEngineOptions(parsed.options, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    App = ApplicationState{};
    char reason[256];
    if (OpenPort(kBase, reason, sizeof reason) != PORT_OK) {
        state.SkipWithError(reason);
        return;
    }
    App.LptBase = kBase;
    App.StatusPort = kBase + 1;
    App.ControlPort = kBase + 2;
    std::FILE* out = std::fopen("/dev/null", "w");
    cli::TickSettings settings;
    settings.dacVolts = 1.0;
    settings.dataBits = 0x05;
    double at = 0.0;
    for (auto _ : state) {
        const cli::TickRow row = cli::ConverterTick(settings);
        cli::PrintMonitorRow(out, cli::OutputFormat::kCsv, at, row);
        at += 0.001;
        settings.dacVolts = settings.dacVolts < 2.4 ? settings.dacVolts + 0.1 : 0.0;
    }
    std::fclose(out);
    FinishEngine(&error);
    std::remove(vcd.c_str());
    ::rmdir(dir);
    const char* labels[] = {"no trace", "trace into a file", "trace into /dev/null"};
    state.SetLabel(labels[traced]);
}
// 2: the trace's own work, without the file system's.
BENCHMARK(BM_CliTick)->ArgName("traced")->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
