/*
 * Judges a VCD dump in two ways: by the layout and timestamps of its text, and by running
 * sigrok-cli over the file. Both checks take the times from Timestamps, and both return an empty
 * string for a good dump and a reason for a bad one.
 */
#include "vcd_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vcd_check {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::uint64_t> Timestamps(const std::string& vcd) {
    std::vector<std::uint64_t> times;
    // The search starts here so that header lines beginning with # are not taken for times;
    // without this marker the result is empty.
    std::size_t at = vcd.find("$enddefinitions");
    while (at != std::string::npos && (at = vcd.find("\n#", at)) != std::string::npos) {
        ++at;
        times.push_back(std::strtoull(vcd.c_str() + at + 1, nullptr, 10));
    }
    return times;
}

std::string Incomplete(const std::string& vcd) {
    if (vcd.find("$enddefinitions $end\n#0\n$dumpvars\n") == std::string::npos) {
        return "no definitions and initial values";
    }
    if (vcd.back() != '\n') return "the last line is cut short";
    // Starting at size - 2 steps over the final line end: in "...\n#5\n" it finds the one before
    // #5.
    const std::size_t lastLine = vcd.rfind('\n', vcd.size() - 2) + 1;
    if (vcd[lastLine] != '#') return "no final timestamp: " + vcd.substr(lastLine);
    const std::vector<std::uint64_t> times = Timestamps(vcd);
    // The opening #0 is one timestamp already, so a closing one makes at least two.
    if (times.size() < 2) return "no final timestamp";
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i] <= times[i - 1]) return "timestamps out of order at " + std::to_string(i);
    }
    return "";
}

bool HaveSigrok() {
    return std::system("sigrok-cli --version > /dev/null 2>&1") == 0;
}

std::string SigrokRefuses(const std::filesystem::path& path) {
    const std::string command =
        "sigrok-cli -I vcd -i '" + path.string() + "' -O csv:header=false 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "cannot run sigrok-cli";
    std::string said;
    std::uint64_t samples = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        // Sample rows start with 0 or 1; other lines are kept as messages, up to about 2000
        // characters.
        if (line[0] == '0' || line[0] == '1') {
            ++samples;
        } else if (said.size() < 2000) {
            said += line;
        }
    }
    const int status = pclose(pipe);
    const std::vector<std::uint64_t> times = Timestamps(ReadFile(path));
    const std::uint64_t last = times.empty() ? 0 : times.back();
    // A zero status is not enough, as the reader may stop early: a last timestamp of 40 needs at
    // least 40 rows.
    if (status != 0 || samples < last) {
        return command + ": status " + std::to_string(status) + ", " + std::to_string(samples) +
               " samples for a last timestamp of " + std::to_string(last) + "\n" + said;
    }
    return "";
}

}  // namespace vcd_check
