// A seeded mutation run over the panel loader. Each input is a panel file of the corpus with a
// few random edits (numbers made extreme, lines dropped, doubled, moved or taken from another
// file, known troublesome fragments put in, bytes changed, the end cut off). Every input must
// end one of two ways: loaded (then shown and discarded, with nothing on stderr), or refused
// with a negative handle and one stderr line that begins with the file's path. A crash, a
// sanitizer report or a hang fails the run; the input is then in WORK/current.uir.
// With --as NAME the inputs are written as WORK/NAME instead of WORK/current.uir: named as one
// of the program's panel files, each is also held to what the program needs of that file.
//   panel_fuzz --seed N --seconds S [--inputs N] --work DIR [--as NAME] [--log FILE] CORPUS_FILE...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "app/pinwork.h"
#include "mutator.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

int NoCallback(int, int, int, void*, int, int) { return 0; }
int NoPanelCallback(int, int, void*, int, int) { return 0; }

// The panel files name the program's callbacks; here they do nothing.
const CallbackEntry kFuzzCallbacks[] = {
    {"Selected", NoCallback, nullptr},
    {"ChangeMode", NoCallback, nullptr},
    {"Read", NoCallback, nullptr},
    {"Quit", nullptr, NoPanelCallback},
};

struct Options {
    unsigned long long seed = 1;
    double seconds = 30;
    long inputs = -1;   // no limit
    std::string work;
    std::string log;    // each refusal's line is appended here when given
    std::string as = "current.uir";
    std::vector<std::string> corpus;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--seed" && value) o->seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seconds" && value) o->seconds = std::strtod(argv[++i], nullptr);
        else if (a == "--inputs" && value) o->inputs = std::strtol(argv[++i], nullptr, 10);
        else if (a == "--work" && value) o->work = argv[++i];
        else if (a == "--log" && value) o->log = argv[++i];
        else if (a == "--as" && value) o->as = argv[++i];
        else if (a.rfind("--", 0) == 0) return false;
        else o->corpus.push_back(a);
    }
    return !o->work.empty() && !o->corpus.empty();
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// An input that takes this long is a hang.
constexpr unsigned kHangSeconds = 20;

// The run's own stderr; during a load descriptor 2 goes to a file.
int g_stderr = 2;
std::string g_errFile;

void OnHang(int) {
    const char message[] = "panel_fuzz: an input hung the loader; it is in current.uir\n";
    (void)!write(g_stderr, message, sizeof message - 1);
    _exit(3);
}

// A sanitizer report made during a load went to the load's file: it is copied to the run's
// stderr before the process ends.
[[maybe_unused]] void OnSanitizerDeath() {
    const std::string report = Slurp(g_errFile);
    (void)!write(g_stderr, report.data(), report.size());
}

// Runs `load` with stderr going to `file`; returns what was written there.
int LoadCapturingStderr(const std::string& path, const std::string& file, std::string* err) {
    std::fflush(stderr);
    const int saved = dup(2);
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 2);
    close(fd);
    const int handle = LoadPanel(0, path.c_str(), 1);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    *err = Slurp(file);
    return handle;
}

// Why the outcome breaks the rule; empty when it keeps it.
std::string Broken(int handle, const std::string& err, const std::string& path) {
    if (handle > 0) {
        return err.empty() ? std::string() : "loaded, but wrote to stderr: " + err;
    }
    const bool oneLine = !err.empty() && err.find('\n') == err.size() - 1;
    if (!oneLine) return "refused without exactly one stderr line: " + err;
    if (err.rfind(path + ": ", 0) != 0) return "refused with a line that does not name the file: " + err;
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr, "usage: panel_fuzz --seed N --seconds S [--inputs N] --work DIR "
                             "[--as NAME] [--log FILE] CORPUS_FILE...\n");
        return 2;
    }
    std::vector<std::string> corpus;
    for (const std::string& f : o.corpus) corpus.push_back(Slurp(f));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ui_testing::Application();
    // The program's needs too, so that an input named as one of its files is held to them.
    RegisterCallbacks(kFuzzCallbacks, std::size(kFuzzCallbacks));
    RegisterPanelNeeds(ProgramPanelNeeds, ProgramPanelNeedsCount);
    std::ofstream log;
    if (!o.log.empty()) log.open(o.log, std::ios::app);
    signal(SIGALRM, OnHang);
    g_stderr = dup(2);

    const std::string path = o.work + "/" + o.as;
    const std::string errFile = o.work + "/stderr.txt";
    g_errFile = errFile;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
    std::printf("panel_fuzz: each input is written to %s; after a crash it holds the input "
                "and %s what the load wrote\n", path.c_str(), errFile.c_str());
    std::fflush(stdout);
    Mutator mutator(o.seed, corpus);
    long count = 0, accepted = 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while ((o.inputs < 0 || count < o.inputs) && elapsed() < o.seconds) {
        Spit(path, mutator.Next());
        alarm(kHangSeconds);
        std::string err;
        const int handle = LoadCapturingStderr(path, errFile, &err);
        if (const std::string why = Broken(handle, err, path); !why.empty()) {
            std::fprintf(stderr, "panel_fuzz: input %ld (seed %llu) %s", count, o.seed, why.c_str());
            return 1;
        }
        if (log.is_open()) log << (handle > 0 ? "loaded\n" : err.substr(path.size() + 2));
        if (handle > 0) {
            ++accepted;
            DisplayPanel(handle);
            QCoreApplication::processEvents();
        }
        ui_testing::ResetEngine();
        alarm(0);
        ++count;
    }
    std::printf("panel_fuzz: %ld inputs in %.1f s (seed %llu): %ld loaded, %ld refused, no fault\n",
                count, elapsed(), o.seed, accepted, count - accepted);
    return count > 0 ? 0 : 1;
}
