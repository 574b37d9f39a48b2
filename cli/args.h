// The command line of pinwork-cli:
//
//   pinwork-cli [OPTION]... COMMAND [ARG]...
//
// One table of options, the engine's (EngineOptionTable) and the tool's own (the port, the
// output format, the commands' options), splits the line; options go before or after the
// command, in any order, and "--" ends them. The help text and the bash completion are made
// from the same rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/option_table.h"
#include "platform/start/engine_options.h"

namespace cli {

enum class OutputFormat { kText, kCsv, kJson };

// monitor --timestamps: a wall-clock time on each row, beside the time since start.
enum class Timestamps { kNone, kIso, kUnix };

enum class Command { kNone, kPorts, kData, kStatus, kControl, kAdc, kDac, kMonitor, kSelfTest,
                     kServe };

// Which port to use: LPT1..LPT3 as the BIOS data area records them, a base address given
// outright (lptNumber 0), or a kernel port by its device file /dev/parportN (device N,
// lptNumber 0), whose base address the kernel's port list gives.
struct PortChoice {
    int lptNumber = 1;
    std::uint16_t address = 0;
    int device = -1;
};

// The four lines of the control register, on or off as the user named them.
struct ControlLines {
    bool strobe = false;
    bool autoFeed = false;
    bool init = false;
    bool selectIn = false;
};

struct Request {
    EngineOptions engine;
    PortChoice port;
    OutputFormat format = OutputFormat::kText;
    Command command = Command::kNone;
    bool help = false;          // --help anywhere: the help text, exit 0
    bool version = false;

    std::uint8_t dataValue = 0;       // data VALUE
    bool statusPins = false;          // status --pins, monitor --status-pins
    bool controlPins = false;         // control --pins, monitor --control-pins
    ControlLines control;             // control LINE..., monitor --control LINE,...
    std::uint8_t dataBits = 0;        // adc/dac/monitor --data: data lines 0 to 3
    double volts = 0.0;               // dac VOLTS, monitor --dac VOLTS
    int intervalMs = 100;             // monitor --interval
    Timestamps timestamps = Timestamps::kNone;  // monitor --timestamps iso|unix
    std::optional<long> count;        // monitor --count; none: until interrupted
    bool loopback = true;             // selftest: the DAC -> ADC sweep (--no-loopback: not)
    std::string listen;               // serve --listen ADDRESS:PORT; empty: the default
};

// The bit of `command` in OptionDef::commands.
constexpr unsigned CommandBit(Command command) { return 1u << static_cast<unsigned>(command); }

// One command: its name, its operands as the help shows them, the words they may be (for the
// completion), what it does and an example.
struct CommandDef {
    const char* name;
    Command command;
    std::string operands;      // "VALUE", "[strobe] [autofeed] ..."; "" for none
    std::string operandWords;  // words offered for its operands, separated by spaces
    std::string help;
    std::string example;
};

// The commands, in the order the help lists them.
const std::vector<CommandDef>& CommandTable();
// The tool's own options (--port, --format and those of the commands).
std::vector<const OptionDef*> ToolOptionTable();
// Every option pinwork-cli takes: the engine's for the tool, then its own.
std::vector<const OptionDef*> CommandLineTable();

struct ParseResult {
    Request request;
    std::string error;  // non-empty: a usage error (exit 2)
};

// The name of a command as it is typed ("status"); empty for none.
const char* CommandName(Command command);

// `args` without the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// Number and voltage syntax shared by the commands, exposed for tests.
// A byte as decimal, 0x hex, 0b binary or NNh hex.
bool ParseByte(const std::string& text, std::uint8_t* value);
// A port: LPT1..LPT3 (any case), /dev/parportN, or a base address in decimal, 0x hex or NNh
// hex.
bool ParsePortChoice(const std::string& text, PortChoice* port);
// A finite voltage in decimal notation.
bool ParseVolts(const std::string& text, double* volts);

}  // namespace cli
