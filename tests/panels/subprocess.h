// Runs a program as a child process and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int exitStatus = -1;      // 0..255; -1 if it did not end by itself in time (then killed)
    std::string out;
    std::string err;
};

// Runs `argv` (argv[0] is the program's path) with `env` added to this process's
// environment ("NAME=value" entries), for at most `timeoutSeconds`.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {}, int timeoutSeconds = 30);
