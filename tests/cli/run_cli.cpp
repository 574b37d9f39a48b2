/*
 * Runs the program at PINWORK_CLI_PATH as a child process and hands its output, error text and
 * exit back to a test, in two ways. RunCli sends both streams to temporary files, waits for the
 * end and then reads them, so a child with much to say cannot block on a full pipe. RunningCli
 * puts standard output on a pipe that the test drains while the child runs, and keeps standard
 * error in a file until Finish. Both build the argument list before the fork and reap the child
 * through ExitStatusOf.
 */
#include "run_cli.h"

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace cli_test {
namespace {

// The pointers borrow the strings in `args`, which must stay alive and unchanged until execv; the
// closing null ends the list for it.
std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PINWORK_CLI_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The child wrote through a duplicate descriptor that shares this file's offset, so without the
// rewind reading would start at the end.
std::string ReadAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

int ExitStatusOf(int pid, int* signal = nullptr) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // Exit 3 gives 3 with signal 0; a SIGKILL gives -1 with signal 9.
    if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In the child, before exec: standard output as the launch asks.
void SetUpOutput(const Launch& launch, int capturedFd) {
    if (launch.output == Output::kCaptured) {
        ::dup2(capturedFd, STDOUT_FILENO);
    } else if (launch.output == Output::kDevFull) {
        // Every write to /dev/full fails with ENOSPC, as on a full disk.
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, STDOUT_FILENO);
        ::close(full);
    } else {
        ::close(STDOUT_FILENO);
    }
    if (launch.unprivileged && ::geteuid() == 0) {
        constexpr unsigned kNobody = 65534;
        // Groups and gid go first: after setuid the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(126);
        }
    }
    if (launch.fileSizeLimit >= 0) {
        // The limit also covers captured output, since that goes to a regular file.
        const rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit),
                           static_cast<rlim_t>(launch.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
}

}  // namespace

Outcome RunCli(const std::vector<std::string>& args, const Launch& launch) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) throw std::runtime_error("no temporary file");
    std::vector<char*> argv = Argv(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetUpOutput(launch, ::fileno(out));
        ::dup2(::fileno(err), STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    outcome.exitStatus = ExitStatusOf(pid, &outcome.signal);
    outcome.out = ReadAll(out);
    outcome.err = ReadAll(err);
    std::fclose(out);
    std::fclose(err);
    return outcome;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // The min turns "not found" into the end of the text: "a\nb" gives a and b, "a\n" only a.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // Empty fields are kept: "a,,b" gives three fields, and an empty line gives one.
        fields.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

RunningCli::RunningCli(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
    std::vector<char*> argv = Argv(args);
    errFile_ = std::tmpfile();
    if (errFile_ == nullptr) throw std::runtime_error("no temporary file");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(::fileno(errFile_), STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, so reads meet end of output once the child's copies
    // are gone.
    outFd_ = fds[0];
}

RunningCli::~RunningCli() {
    // A child that Finish has not reaped is killed and reaped here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ExitStatusOf(pid_);
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFile_ != nullptr) std::fclose(errFile_);
}

bool RunningCli::ReadSome() {
    char buffer[4096];
    const ssize_t n = ::read(outFd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    out_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool RunningCli::WaitForLines(std::size_t lines) {
    while (static_cast<std::size_t>(std::count(out_.begin(), out_.end(), '\n')) < lines) {
        if (!ReadSome()) return false;
    }
    return true;
}

void RunningCli::Signal(int signalNumber) {
    ::kill(pid_, signalNumber);
}

void RunningCli::CloseOutput() {
    ::close(outFd_);
    outFd_ = -1;
}

int RunningCli::Finish() {
    // Drained before the wait, because a child blocked on a full pipe would never exit.
    while (outFd_ >= 0 && ReadSome()) {
    }
    const int status = ExitStatusOf(pid_, &signal_);
    // Keeps the destructor from killing a process that has since been given the same number.
    pid_ = -1;
    err_ = ReadAll(errFile_);
    return status;
}

}  // namespace cli_test
