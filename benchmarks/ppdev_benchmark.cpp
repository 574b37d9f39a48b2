// What pinwork-cli adds to the kernel's ppdev ioctls, on a real port: one converter-mode
// tick through the program (engine, ppdev backend, and for monitor the row written to
// /dev/null) beside a plain loop of the very same ioctls, the ones the program made for one
// tick, recorded once. "per_access" is seconds per register access; "ioctls_per_access" is
// what the program made per access of the tick it was recorded on.
//
// It writes the port's registers, so it runs only inside the emulated PC:
//   scripts/qemu-bench.sh            (boots it and prints the figures)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/state.h"
#include "benchmarks/counting_port.h"
#include "cli/commands.h"
#include "cli/run.h"
#include "platform/io.h"
#include "platform/io/linux/ppdev_port.h"
#include "platform/io/port_backend.h"
#include "platform/start/engine_options.h"

namespace {

constexpr std::uint16_t kBase = 0x378;
constexpr long kTicksPerRun = 2000;

struct Ioctl {
    unsigned long request;
    unsigned char byte;  // written, or the buffer of a read
};

// One converter-mode tick as pinwork-cli monitor makes it, with the settings used below.
cli::TickSettings Settings() {
    cli::TickSettings settings;
    settings.dataBits = 0x05;
    settings.dacVolts = 1.0;
    return settings;
}

// The ioctls of one tick after the port is open, and its register accesses, made on the
// real port through the ppdev backend.
struct Recording {
    std::vector<Ioctl> ioctls;
    long accesses = 0;
    bool ok = false;
};

Recording RecordOneTick() {
    Recording rec;
    PpdevSystem system = RealPpdevSystem();
    auto real = system.ioctl;
    bool open = false;
    system.ioctl = [&rec, &open, real](int fd, unsigned long request, void* arg) {
        if (open) {
            const unsigned char byte = arg ? *static_cast<unsigned char*>(arg) : 0;
            rec.ioctls.push_back({request, byte});
        }
        return real(fd, request, arg);
    };
    PortOpenResult opened = OpenPpdevPortWith(system, kBase);
    if (!opened.port) return rec;
    open = true;
    InstallPort(kBase, std::make_unique<CountingPort>(std::move(opened.port), &rec.accesses));
    App.LptBase = kBase;
    App.StatusPort = kBase + 1;
    App.ControlPort = kBase + 2;
    cli::ConverterTick(Settings());
    open = false;
    ClosePort();  // the release is not part of the tick
    rec.ok = true;
    return rec;
}

const Recording& TheRecording() {
    static const Recording rec = RecordOneTick();
    return rec;
}

void PerAccess(benchmark::State& state, double accessesPerIteration) {
    state.counters["per_access"] = benchmark::Counter(
        accessesPerIteration * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const Recording& rec = TheRecording();
    state.counters["ioctls_per_access"] =
        static_cast<double>(rec.ioctls.size()) / static_cast<double>(rec.accesses);
}

// A benchmark that cannot run still reports both counters (as 0): the CSV output needs the
// same columns in every row.
void Skip(benchmark::State& state, const std::string& why) {
    state.counters["per_access"] = 0;
    state.counters["ioctls_per_access"] = 0;
    state.SkipWithError(why.c_str());
}

// The /dev/parportN the kernel gave the port at `base`.
std::string DeviceOf(std::uint16_t base) {
    bool found = false;
    for (const KernelPort& port : ListKernelPorts(RealPpdevSystem().procRoot, &found)) {
        if (port.base == base) return "/dev/parport" + std::to_string(port.number);
    }
    return "/dev/parport-none";
}

// The same ioctls in a plain loop on a descriptor opened and claimed as the program does.
void BM_PlainIoctlLoop(benchmark::State& state) {
    const Recording& rec = TheRecording();
    if (!rec.ok) {
        Skip(state, "no ppdev port at 378h");
        return;
    }
    const std::string path = DeviceOf(kBase);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::ioctl(fd, PPEXCL) < 0 || ::ioctl(fd, PPCLAIM) < 0) {
        Skip(state, "cannot open and claim " + path);
        if (fd >= 0) ::close(fd);
        return;
    }
    std::vector<Ioctl> calls = rec.ioctls;
    for (auto _ : state) {
        for (Ioctl& call : calls) ::ioctl(fd, call.request, &call.byte);
    }
    PerAccess(state, static_cast<double>(rec.accesses));
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
}
BENCHMARK(BM_PlainIoctlLoop);

// The same accesses made on the ppdev backend itself, without the engine's outp and inp.
void BM_BackendReplay(benchmark::State& state) {
    const Recording& rec = TheRecording();
    if (!rec.ok) {
        Skip(state, "no ppdev port at 378h");
        return;
    }
    PortOpenResult opened = OpenPpdevPort(kBase);
    if (!opened.port) {
        Skip(state, opened.reason);
        return;
    }
    PortBackend& port = *opened.port;
    for (auto _ : state) {
        for (const Ioctl& call : rec.ioctls) {
            switch (call.request) {
            case PPWDATA: port.WriteData(call.byte); break;
            case PPWCONTROL: port.WriteControl(call.byte); break;
            case PPRSTATUS: benchmark::DoNotOptimize(port.ReadStatus()); break;
            case PPRDATA: benchmark::DoNotOptimize(port.ReadData()); break;
            case PPRCONTROL: benchmark::DoNotOptimize(port.ReadControl()); break;
            default: break;
            }
        }
    }
    PerAccess(state, static_cast<double>(rec.accesses));
}
BENCHMARK(BM_BackendReplay);

// The port as pinwork-cli opens it (ppdev, the default backend), port 378h chosen.
bool ChooseThePort(benchmark::State& state) {
    ParsedOptions parsed = ParseEngineOptions({}, true);
    std::string why;
    cli::PortChoice choice;
    choice.lptNumber = 0;
    choice.address = kBase;
    if (!ApplyEngineOptions(parsed.options, &why) || !cli::ChoosePort(choice, &why)) {
        Skip(state, why);
        return false;
    }
    return true;
}

// One tick's port work through the engine and the ppdev backend.
void BM_PinworkTick(benchmark::State& state) {
    const Recording& rec = TheRecording();
    if (!rec.ok || !ChooseThePort(state)) return;
    const cli::TickSettings settings = Settings();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cli::ConverterTick(settings));
    }
    PerAccess(state, static_cast<double>(rec.accesses));
    ClosePort();
}
BENCHMARK(BM_PinworkTick);

// The whole command, `pinwork-cli --port 0x378 monitor --interval 0 --count N --dac 1.0
// > /dev/null`, in-process: options, port choice and open, the ticks and their rows. With
// one tick it shows what a run costs besides its ticks.
void BM_PinworkMonitor(benchmark::State& state) {
    const Recording& rec = TheRecording();
    if (!rec.ok) {
        Skip(state, "no ppdev port at 378h");
        return;
    }
    const long ticks = static_cast<long>(state.range(0));
    std::FILE* devNull = std::fopen("/dev/null", "w");
    const std::vector<std::string> args = {"--port", "0x378", "monitor", "--interval", "0",
                                           "--count", std::to_string(ticks), "--dac", "1.0",
                                           "--data", "0x05"};
    for (auto _ : state) {
        if (cli::RunCli(args, devNull, stderr) != 0) {
            Skip(state, "monitor failed");
            break;
        }
    }
    std::fclose(devNull);
    PerAccess(state, static_cast<double>(rec.accesses * ticks));
    ClosePort();
}
BENCHMARK(BM_PinworkMonitor)->Arg(1)->Arg(kTicksPerRun)->Unit(benchmark::kMillisecond);

// The guest's kernel command line names a test scenario; no other machine's does. A stray
// register write on a real PC can hang it or whatever is wired to its port.
bool InsideTheEmulatedPc() {
    std::FILE* f = std::fopen("/proc/cmdline", "r");
    if (f == nullptr) return false;
    char line[1024] = {0};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "pinwork_scenario=") != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (!InsideTheEmulatedPc()) {
        std::fprintf(stderr, "ppdev_benchmarks: runs only inside the emulated PC "
                             "(scripts/qemu-bench.sh boots it); it writes port registers\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
