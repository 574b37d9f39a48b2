// A seeded mutation run over the SCPI parser, command tree and sessions. Each input is a
// line built from the tree's own words, numbers at and past their bounds, separators,
// quotes and random bytes, and then edited at random (bytes changed, dropped, doubled). Every
// input must run to its end without a crash or a sanitizer report; its answer must be one
// line (no newline in it) and the error queue must stay within its bound. On a fault the
// input is in WORK/current.txt.
//   scpi_fuzz --seed N --seconds S [--inputs N] --work DIR
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../scpi/fake_instrument.h"
#include "scpi/session.h"

namespace {

const char* const kWords[] = {
    "*IDN?", "*RST", "*CLS", "*ESR?", "*ESE", "*STB?", "*OPC?", "*TST?", "*SRE", "*WAI",
    "SOUR", "SOURCE", ":VOLT", ":VOLTAGE", ":LEV", ":IMM", ":AMPL", ":CODE?", ":ACT?",
    "MEAS", ":VOLT?", ":DC?", "PORT", ":DATA", ":CONT", ":STR", ":AUT", ":INIT", ":SEL",
    ":PINL", ":STAT", ":BUSY?", ":ACK?", "SYST", ":MODE", ":ERR?", ":NEXT?", ":COUN?",
    ":LOC", ":REM?", ":VERS?", "?", ":", ";", ",", " ", "\t", "\r", "\"", "'", "#H", "#B",
    "#Q", "FF", "1.25", "2.5", "2.5001", "-0", "1e400", "1E-400", "9.91E37", "MIN", "MAX",
    "DEF", "ON", "OFF", "CONV", "REG", "MV", "V", "UV", "KV", "255", "256", "15", "16",
    "4294967295", "4294967296", "ABCDEFGHIJKLM", "\"\"", "''", "\x7f", "\x01",
};

// Whole commands, so that many inputs get past the parser into the tree and the sessions.
const char* const kUnits[] = {
    "*IDN?", "*RST", "*TST?", "*ESR?", "*STB?", "*CLS", "*OPC", "*ESE 255", "SOUR:VOLT 1.25",
    "SOUR:VOLT MAX", "SOUR:VOLT 3", "SOUR:VOLT?", "VOLT?", "SOUR:VOLT:CODE?", "MEAS:VOLT?",
    "PORT:DATA #HA5", "PORT:DATA 16", "PORT:DATA?", "PORT:CONT:STR ON", "STR?", "INIT 1",
    "PORT:STAT?", ":PORT:STAT:BUSY?", "SYST:MODE CONV", "SYST:MODE REG", "SYST:MODE?",
    "SYST:ERR?", "SYST:LOC", "SYST:REM?", "SOUR:VOLT 1250 MV", "PORT:CONT:PINL 1",
};

class Inputs {
public:
    explicit Inputs(unsigned long long seed) : rng_(seed) {}

    std::string Next() {
        std::string line;
        const bool commands = Pick(2) == 0;
        const std::size_t words = Pick(40) + 1;
        for (std::size_t i = 0; i < words; ++i) {
            if (commands) {
                if (i > 0) line += Pick(8) == 0 ? " ; " : ";";
                line += kUnits[Pick(sizeof kUnits / sizeof kUnits[0])];
            } else if (Pick(10) == 0) {
                line.push_back(static_cast<char>(Pick(256)));
            } else {
                line += kWords[Pick(sizeof kWords / sizeof kWords[0])];
            }
        }
        const std::size_t edits = commands ? Pick(2) : Pick(4);
        for (std::size_t e = 0; e < edits && !line.empty(); ++e) {
            const std::size_t at = Pick(line.size());
            switch (Pick(3)) {
            case 0: line[at] = static_cast<char>(Pick(256)); break;
            case 1: line.erase(at, Pick(8) + 1); break;
            default: line.insert(at, line.substr(at, Pick(16) + 1)); break;
            }
        }
        // The server never hands over a newline inside a line, nor more than its bound.
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        if (line.size() > 1024) line.resize(1024);
        return line;
    }

private:
    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    std::mt19937_64 rng_;
};

}  // namespace

int main(int argc, char** argv) {
    unsigned long long seed = 1;
    double seconds = 10;
    long inputs = -1;
    std::string work;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--seconds") seconds = std::strtod(argv[i + 1], nullptr);
        else if (a == "--inputs") inputs = std::strtol(argv[i + 1], nullptr, 10);
        else if (a == "--work") work = argv[i + 1];
    }
    if (work.empty()) {
        std::fprintf(stderr, "usage: scpi_fuzz --seed N --seconds S [--inputs N] --work DIR\n");
        return 2;
    }
    const std::string current = work + "/current.txt";
    Inputs gen(seed);
    FakeInstrument inst;
    scpi::Control control;
    // A few sessions at once, so that control passes between them as the inputs run.
    std::vector<scpi::Session> sessions;
    for (int id = 1; id <= 3; ++id) sessions.emplace_back(id, inst, control);
    const auto start = std::chrono::steady_clock::now();
    long count = 0, answered = 0;
    while ((inputs < 0 || count < inputs) &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               seconds) {
        const std::string line = gen.Next();
        if (count % 64 == 0) std::ofstream(current, std::ios::binary) << line;
        scpi::Session& s = sessions[static_cast<std::size_t>(count % 3)];
        std::string reply;
        inst.adcVolts = (count % 7 == 0) ? -1.0 : 1.2494;
        if (!s.Run(line, &reply)) {
            std::ofstream(current, std::ios::binary) << line;
            std::fprintf(stderr, "scpi_fuzz: input %ld waits, with no tick to wait for\n", count);
            return 1;
        }
        if (reply.find('\n') != std::string::npos || s.errors().Count() > 16) {
            std::ofstream(current, std::ios::binary) << line;
            std::fprintf(stderr, "scpi_fuzz: input %ld: answer of more than one line, or "
                                 "error queue over its bound\n", count);
            return 1;
        }
        answered += reply.empty() ? 0 : 1;
        if (count % 5 == 0) {
            std::string errors;
            s.Run("SYST:ERR?", &errors);
            if (errors.empty() || (errors[0] != '0' && errors[0] != '-')) {
                std::fprintf(stderr, "scpi_fuzz: SYST:ERR? answered \"%s\"\n", errors.c_str());
                return 1;
            }
        }
        ++count;
    }
    std::printf("scpi_fuzz: %ld inputs in %.0f s (seed %llu), %ld answered, no fault\n", count,
                seconds, seed, answered);
    return count > 0 ? 0 : 1;
}
