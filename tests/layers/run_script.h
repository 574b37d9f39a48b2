// Test support: runs one of the tree checks (a bash script) over a directory and takes what it
// prints, standard error included, and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace layers_test {

struct Outcome {
    int status = -1;  // -1 when the script did not exit normally
    std::string output;
};

inline Outcome RunScript(const char* script, const std::filesystem::path& root) {
    const std::string command =
        std::string("bash '") + script + "' '" + root.string() + "' 2>&1";
    Outcome result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    const int raw = ::pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

}  // namespace layers_test
