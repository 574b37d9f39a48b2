// The cost of the SCPI server: a MEAS:VOLT? round trip to pinwork-cli's server on the bench,
// against a bare TCP echo of the same request on the same machine, and the converter cycle
// the query itself costs (bus idle, one ADC conversion), all in one run. The figure printed
// at the end is (round trip - converter cycle) / echo round trip: what the line server, the
// parser, the tree and the session add to a round trip the network costs anyway. Aimed at
// 1.2 or less. The three run in turn, round after round; the figure is the rounds' median.
//   build/default/bin/scpi_benchmarks
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/state.h"
#include "bench/bench.h"
#include "cli/commands.h"
#include "cli/serve.h"
#include "platform/core/stop_requests.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/net/line_server.h"
#include "scpi/service.h"

namespace {

constexpr std::uint16_t kBase = 0x378;
const std::string kRequest = "MEAS:VOLT?\n";

void UseBench(bench::Board& board) {
    App = ApplicationState{};
    InstallPort(kBase, bench::OpenBenchPort(board));
    App.LptBase = kBase;
    App.StatusPort = kBase + 1;
    App.ControlPort = kBase + 2;
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// One request out, one newline-ended answer back.
bool RoundTrip(int fd, std::string* answer) {
    if (send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(kRequest.size())) {
        return false;
    }
    answer->clear();
    char buf[256];
    while (answer->empty() || answer->back() != '\n') {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        answer->append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// The bare echo: one client, poll and recv and send the same bytes back, nothing else.
void BM_BareTcpEcho(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t size = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    std::atomic<bool> stop{false};
    std::thread server([&] {
        const int fd = accept(listener, nullptr, nullptr);
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char buf[4096];
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            send(fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        }
        close(fd);
    });
    const int fd = Connect(ntohs(a.sin_port));
    std::string answer;
    for (auto _ : state) {
        if (!RoundTrip(fd, &answer)) {
            state.SkipWithError("the echo did not answer");
            break;
        }
    }
    stop = true;
    close(fd);
    server.join();
    close(listener);
}
BENCHMARK(BM_BareTcpEcho)->UseRealTime();

// pinwork-cli serve's loop, in a thread of its own, on the bench.
void BM_ScpiMeasVolt(benchmark::State& state) {
    bench::Board board;
    UseBench(board);
    cli::PortInstrument instrument("pinwork,pinwork-cli,bench-378h,bench");
    scpi::Service service(instrument);
    net::LineServer server(&service, net::Limits{}, MonotonicSeconds);
    service.Attach(&server);
    std::string why;
    if (!server.Listen("127.0.0.1", 0, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        net::RunLineServer(
            server, [](pollfd* fds, unsigned long n, int ms) { return poll(fds, n, ms); },
            [&] { return stop.load(); }, nullptr);
    });
    const int fd = Connect(server.Port());
    std::string answer;
    for (auto _ : state) {
        if (!RoundTrip(fd, &answer)) {
            state.SkipWithError("the server did not answer");
            break;
        }
    }
    if (answer.rfind("0.000000E+00", 0) != 0) state.SkipWithError(("answered " + answer).c_str());
    close(fd);
    stop = true;
    loop.join();
    server.Close();
    ClosePort();
}
BENCHMARK(BM_ScpiMeasVolt)->UseRealTime();

// What MEAS:VOLT? does to the port, without any server.
void BM_ConverterCycle(benchmark::State& state) {
    bench::Board board;
    UseBench(board);
    for (auto _ : state) benchmark::DoNotOptimize(cli::AdcCommand(0));
    ClosePort();
}
BENCHMARK(BM_ConverterCycle)->UseRealTime();

// Keeps each benchmark's time per iteration for the figure at the end.
class Figures : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The machine's load changes from second to second: the three are run in turn, round
    // after round, and the figure is the median of the rounds' ratios.
    constexpr int kRounds = 7;
    const char* kScpi = "BM_ScpiMeasVolt/real_time";
    const char* kEcho = "BM_BareTcpEcho/real_time";
    const char* kCycle = "BM_ConverterCycle/real_time";
    std::vector<double> ratios, trips, echoes, cycles;
    for (int round = 0; round < kRounds; ++round) {
        Figures figures;
        benchmark::RunSpecifiedBenchmarks(&figures);
        auto& s = figures.seconds;
        if (!(s.count(kScpi) && s.count(kEcho) && s.count(kCycle))) break;
        ratios.push_back((s[kScpi] - s[kCycle]) / s[kEcho]);
        trips.push_back(s[kScpi]);
        echoes.push_back(s[kEcho]);
        cycles.push_back(s[kCycle]);
    }
    if (!ratios.empty()) {
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("MEAS:VOLT? round trip %.1f us = converter cycle %.1f us + %.2f x the bare "
                    "echo's %.1f us (median of %zu rounds; aimed at <= 1.2)\n",
                    median(trips) * 1e6, median(cycles) * 1e6, median(ratios),
                    median(echoes) * 1e6, ratios.size());
    }
    benchmark::Shutdown();
    return ratios.empty() ? 1 : 0;
}
