// The pinwork executable where things go wrong: two backends on its command line, a trace
// file that cannot be written, and the ways it is ended from outside. However it ends, its
// trace file is complete or it says why.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backends/temp_dir.h"
#include "cli/vcd_check.h"
#include "subprocess.h"

namespace {

using vcd_check::Incomplete;
using vcd_check::ReadFile;

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

// pinwork running offscreen as a child, its stderr kept in a temporary file.
class RunningProgram {
public:
    // The temporary file and argv are made before the fork, so the child starts with copies of
    // both. The parent keeps the stream to read back what the child wrote. In the child nothing
    // after execv runs unless it failed, and then _exit(127) ends it without running the test
    // process's exit handlers.
    explicit RunningProgram(const std::vector<std::string>& args) {
        err_ = std::tmpfile();
        std::vector<std::string> argv = {PINWORK_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // One descriptor open for reading and writing serves both: stdin reads as empty and
            // output to stdout is dropped.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(::fileno(err_), STDERR_FILENO);
            // execv wants a null-terminated array of mutable char pointers. They point into argv's
            // strings, so argv must not change after this loop.
            std::vector<char*> argp;
            for (std::string& a : argv) argp.push_back(a.data());
            argp.push_back(nullptr);
            ::execv(argp[0], argp.data());
            ::_exit(127);
        }
    }
    // A test that stops early at a failed ASSERT never reaches Finish, so the child is killed and
    // reaped here. After Finish pid_ is -1 and only the stream is left to close.
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (err_ != nullptr) std::fclose(err_);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Call it only before Finish: that sets pid_ to -1, and kill with -1 addresses every process
    // the user may signal.
    void Signal(int signalNumber) { ::kill(pid_, signalNumber); }

    // True while the child has not ended.
    bool Running() {
        int status = 0;
        // With WNOHANG, 0 means the child has not changed state, so a true answer leaves its exit
        // status for Finish to collect.
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }

    // Waits at most 30 s for the end; the exit status, or -1 (then signal() says why).
    int Finish() {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            // After the kill the blocking waitpid reaps the child and fills status. The loop's
            // next waitpid then fails with -1, which ends the loop and leaves status alone, so a
            // timeout returns -1 with signal() giving SIGKILL.
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The child is reaped and its number may be reused, so the destructor must not signal it.
        pid_ = -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int signal() const { return signal_; }

    // The file offset is shared with the child. Reading through to the end puts it back where the
    // child's next output belongs, so the loop must not stop early.
    std::string err() {
        std::string text;
        std::rewind(err_);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, err_)) > 0) text.append(buffer, n);
        return text;
    }

private:
    int pid_ = -1;
    int signal_ = 0;
    std::FILE* err_ = nullptr;
};

// Waits until the file holds `text` (at most 30 s).
bool WaitForText(const std::filesystem::path& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The whole file is read again each time, so a marker caught half-written is simply found on a
    // later pass.
    while (ReadFile(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Refused before the application object or any port exists.
TEST(ProgramExitPaths, TwoBackendsAreAUsageErrorNamingBoth) {
    // Both orders are tried, so the refusal cannot depend on which backend is named first.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--direct-io", "--bench"},
          std::vector<std::string>{"--bench", "--quit-after", "0", "--direct-io"}}) {
        std::vector<std::string> argv = {PINWORK_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult r = RunProcess(argv, kOffscreen);
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        EXPECT_EQ(r.err.rfind("pinwork: --", 0), 0u) << r.err;
        // Only the first line is searched: both names must stand in the reason itself, not in
        // whatever follows it.
        const std::string line = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(line.find("--bench"), std::string::npos) << line;
        EXPECT_NE(line.find("--direct-io"), std::string::npos) << line;
    }
    const ProcessResult r =
        RunProcess({PINWORK_EXE, "--direct-io", "--bench-status=0xF0"}, kOffscreen);
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_NE(r.err.find("--bench-status is a setting of --bench: it needs --bench"),
              std::string::npos)
        << r.err;
}

TEST(ProgramExitPaths, ATraceThatCannotBeWrittenEndsWithStatusOneAndOneLine) {
    // /dev/full opens normally and fails each write with ENOSPC, so this reaches the write error,
    // not a failure to open.
    const ProcessResult full =
        RunProcess({PINWORK_EXE, "--bench", "--trace", "/dev/full", "--quit-after", "0"},
                   kOffscreen);
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_EQ(full.err,
              "pinwork: cannot write the trace file /dev/full: No space left on device\n");
    // An empty name is a usage error, hence status 2 where the failed write above gives 1.
    const ProcessResult empty = RunProcess({PINWORK_EXE, "--bench", "--trace="}, kOffscreen);
    EXPECT_EQ(empty.exitStatus, 2);
    EXPECT_EQ(empty.err.rfind("pinwork: --trace needs a file name\n", 0), 0u) << empty.err;
}

TEST(ProgramExitPaths, HelpThatCannotBeWrittenEndsWithStatusOne) {
    // The shell is there for the redirection, and its exit status is that of the program it ran.
    const ProcessResult r = RunProcess({"/bin/sh", "-c", std::string(PINWORK_EXE) +
                                                             " --help > /dev/full"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "pinwork: --help: cannot write to standard output: No space left on device\n");
}

// Ended from outside with its panels up: the trace gets its initial values and its closing
// timestamp, and an independent reader takes it.
class ProgramStopTrace : public testing::TestWithParam<int> {};

TEST_P(ProgramStopTrace, TheTraceIsCompleteAndReadable) {
    TempDir dir;
    const auto vcd = dir.path() / "run.vcd";
    RunningProgram program({"--bench", "--trace", vcd.string()});
    ASSERT_TRUE(WaitForText(vcd, "$enddefinitions $end\n")) << program.err();
    // The header alone only shows that the trace has been started.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its panels are up
    if (GetParam() == SIGPIPE) {
        // A reader of its output going away is no reason for a panel program to end.
        program.Signal(SIGPIPE);
        // Time for the signal to end the program, if it were going to, before Running looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(program.Running()) << "ended by SIGPIPE";
        program.Signal(SIGTERM);
    } else {
        program.Signal(GetParam());
    }
    // Status 0 shows that the program caught the signal and left by itself; death by the signal's
    // default action would give -1 here.
    EXPECT_EQ(program.Finish(), 0) << "signal " << program.signal() << "\n" << program.err();
    EXPECT_EQ(Incomplete(ReadFile(vcd)), "");
    if (vcd_check::HaveSigrok()) {
        EXPECT_EQ(vcd_check::SigrokRefuses(vcd), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStopTrace,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const testing::TestParamInfo<int>& info) {
                             // Names each case by its signal, such as TERM for SIGTERM.
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(ProgramExitPaths, ASecondProgramTracingIntoTheSameFileIsRefused) {
    TempDir dir;
    const auto vcd = dir.path() / "shared.vcd";
    RunningProgram first({"--bench", "--trace", vcd.string()});
    // The first program must hold the file before the second starts, or the second could be the
    // one that gets it.
    ASSERT_TRUE(WaitForText(vcd, "$enddefinitions $end\n")) << first.err();
    const ProcessResult second =
        RunProcess({PINWORK_EXE, "--bench", "--trace", vcd.string(), "--quit-after", "0"},
                   kOffscreen);
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_EQ(second.err, "pinwork: cannot trace to " + vcd.string() +
                              ": another program is writing a trace to it; give another file\n");
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Finish(), 0) << first.err();
    // The refused program must not have truncated or written into the first one's trace.
    EXPECT_EQ(Incomplete(ReadFile(vcd)), "");
}

}  // namespace
