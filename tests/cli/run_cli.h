// Test support: runs the pinwork-cli executable as a child process.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

struct Outcome {
    std::string out;
    std::string err;
    int exitStatus = -1;  // -1 when the child did not exit normally
};

// Runs pinwork-cli with `args` and waits for it.
Outcome RunCli(const std::vector<std::string>& args);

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
    void Signal(int signalNumber);
    // Reads the rest of the output and waits for the exit; returns the exit status, -1 when
    // the child did not exit normally.
    int Finish();
    const std::string& out() const { return out_; }

private:
    bool ReadSome();
    int pid_ = -1;
    int outFd_ = -1;
    std::string out_;
};

}  // namespace cli_test
