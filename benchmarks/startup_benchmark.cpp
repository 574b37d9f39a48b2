// Start-up to the first panel shown: `pinwork --bench --quit-after 0` against a bare Qt 6
// program that loads the same two panel files with QUiLoader and shows one, each a whole
// process from exec to exit, offscreen. The ratio is measured with the two run in turn, so
// that the machine's load weighs on both alike.
//
// pinwork's run covers everything up to its port-selection panel painted: the application,
// the icon, both panel files loaded and checked, the port discovery. The room a panel needs on
// the screen is measured when it is first shown: the selection panel's is in the figure, the
// operator panel's (shown once a port is chosen) is not. The bench window is
// built and shown only after that first paint (so that the program's own panel is on the
// screen first), and so is not in this figure: `--quit-after 0` ends the run before it.
//   build/default/bin/startup_benchmarks
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

// Runs the program to its end with stdout and stderr discarded; false if it failed.
bool Run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

const std::vector<std::string> kPinwork = {PINWORK_EXE, "--bench", "--quit-after", "0"};
const std::vector<std::string> kBare = {BARE_QT_PANELS_EXE,
                                        PINWORK_RESOURCE_DIR "/RavididedAzoz.uir",
                                        PINWORK_RESOURCE_DIR "/Pinwork.uir"};

double Seconds(const std::vector<std::string>& argv, benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    if (!Run(argv)) state.SkipWithError("the program failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StartupPinwork(benchmark::State& state) {
    for (auto _ : state) Seconds(kPinwork, state);
}
BENCHMARK(BM_StartupPinwork)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupBareQt(benchmark::State& state) {
    for (auto _ : state) Seconds(kBare, state);
}
BENCHMARK(BM_StartupBareQt)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration is one start of each; the counters give each one's mean and their ratio.
void BM_StartupRatio(benchmark::State& state) {
    double pinwork = 0;
    double bare = 0;
    for (auto _ : state) {
        bare += Seconds(kBare, state);
        pinwork += Seconds(kPinwork, state);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pinwork_ms"] = 1000 * pinwork / n;
    state.counters["bare_qt_ms"] = 1000 * bare / n;
    state.counters["ratio"] = bare > 0 ? pinwork / bare : 0;
}
BENCHMARK(BM_StartupRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
