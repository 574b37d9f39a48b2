// Test support: runs the pinwork-cli executable as a child process.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

struct Outcome {
    std::string out;
    std::string err;
    int exitStatus = -1;  // -1 when the child did not exit normally
    int signal = 0;       // the signal that ended it, if one did
};

// Where the child's standard output goes.
enum class Output { kCaptured, kDevFull, kClosed };

struct Launch {
    Output output = Output::kCaptured;
    long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, -1 for none
    // Run as user nobody when the tests run as root: a command line that must be refused
    // then cannot reach the machine's ports or /dev/mem even if it is not.
    bool unprivileged = false;
};

// Runs pinwork-cli with `args` and waits for it.
Outcome RunCli(const std::vector<std::string>& args, const Launch& launch = {});

// Splits text into lines, without their line ends; a last line without one is kept.
std::vector<std::string> Lines(const std::string& text);
// Splits one CSV line at its commas.
std::vector<std::string> Fields(const std::string& line);

// A child whose standard output the test reads as it comes, and can signal.
class RunningCli {
public:
    explicit RunningCli(const std::vector<std::string>& args);
    ~RunningCli();
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // Reads until `lines` whole lines have arrived in all (false at end of output first).
    bool WaitForLines(std::size_t lines);
    // Reads what the child has written, waiting for some (false at end of output).
    bool ReadSome();
    void Signal(int signalNumber);
    // Stops reading, as `| head` does after its lines: the child's next write finds no reader.
    void CloseOutput();
    // Reads the rest of the output and waits for the exit; returns the exit status, -1 when
    // the child did not exit normally.
    int Finish();
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    int signal() const { return signal_; }  // after Finish: the signal that ended the child
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int outFd_ = -1;
    std::FILE* errFile_ = nullptr;
    std::string out_;
    std::string err_;
    int signal_ = 0;
};

}  // namespace cli_test
