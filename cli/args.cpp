#include "cli/args.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/start/engine_options.h"
#include "platform/io/machine_ports.h"

namespace cli {
namespace {

constexpr long kMaxIntervalMs = 24L * 60 * 60 * 1000;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool SetLine(const std::string& name, ControlLines* lines) {
    const std::string n = Lower(name);
    if (n == "strobe") lines->strobe = true;
    else if (n == "autofeed" || n == "auto-feed") lines->autoFeed = true;
    else if (n == "init") lines->init = true;
    else if (n == "select-in" || n == "selectin") lines->selectIn = true;
    else return false;
    return true;
}

std::string NoVolts(const std::string& what, const std::string& value) {
    return what + ": " + Quoted(value) + " is no voltage (a number of volts, e.g. 1.25)";
}

// One option of pinwork-cli: its row and what taking it does to the request (whose command is
// known by then). `value` is "" for a flag.
struct ToolRow {
    OptionDef def;
    void (*take)(const std::string& value, Request* r, std::string* error);
};

constexpr unsigned kMonitor = CommandBit(Command::kMonitor);
constexpr unsigned kConverters =
    CommandBit(Command::kAdc) | CommandBit(Command::kDac) | CommandBit(Command::kMonitor);

const char* const kEveryCommand = "Options of every command:";
const char* const kCommandOptions = "Options of the commands:";

std::string PortHelp() {
    return MachineHasKernelPorts()
               ? "LPT1 (default), LPT2, LPT3, a kernel port's device file /dev/parportN, or a "
                 "base address: 888, 0x378, 378h"
               : "LPT1 (default), LPT2, LPT3, or a base address: 888, 0x378, 378h";
}

const std::vector<ToolRow>& ToolRows() {
    static const std::vector<ToolRow> rows = {
        {{"--port", 'p', ValueKind::kText, "PORT", "LPT1 LPT2 LPT3", kEveryCommand, PortHelp(),
          "pinwork-cli --bench -p LPT2 status", "", kCommandLineTool},
         [](const std::string& value, Request* r, std::string* error) {
             if (!ParsePortChoice(value, &r->port)) {
                 *error = "--port: " + Quoted(value) + " is no port (LPT1, LPT2, LPT3, " +
                          (MachineHasKernelPorts() ? "a device such as /dev/parport0, " : "") +
                          "or a base address from 1 to FFFDh such as 0x378 or 378h)";
             }
         }},
        {{"--format", 'f', ValueKind::kWord, "FORMAT", "text csv json", kEveryCommand,
          "text (default, for people), csv or json (numbers in decimal; monitor writes one "
          "JSON object per line)",
          "pinwork-cli --bench -f json status", "", kCommandLineTool},
         [](const std::string& value, Request* r, std::string* error) {
             const std::string f = Lower(value);
             if (f == "text") r->format = OutputFormat::kText;
             else if (f == "csv") r->format = OutputFormat::kCsv;
             else if (f == "json") r->format = OutputFormat::kJson;
             else *error = "--format: " + Quoted(value) + " is none of text, csv, json";
         }},
        {{"--pins", 0, ValueKind::kNone, "", "", kCommandOptions,
          "status: show the lines as pin levels (BUSY is inverted by the port); control: the "
          "lines named are pins to drive high rather than bits to set",
          "pinwork-cli --bench status --pins", "", kCommandLineTool,
          CommandBit(Command::kStatus) | CommandBit(Command::kControl)},
         [](const std::string&, Request* r, std::string*) {
             (r->command == Command::kStatus ? r->statusPins : r->controlPins) = true;
         }},
        {{"--data", 0, ValueKind::kText, "BITS", "", kCommandOptions,
          "BITS (0..15) on data lines 0 to 3 while the converters work (default 0; lines 4 "
          "to 7 carry the SPI bus)",
          "pinwork-cli --bench adc --data 0b1010", "", kCommandLineTool, kConverters},
         [](const std::string& value, Request* r, std::string* error) {
             unsigned long n = 0;
             if (ParseNumber(value, true, 0x0F, &n)) r->dataBits = static_cast<std::uint8_t>(n);
             else
                 *error = "--data: " + Quoted(value) +
                          " is no value for data lines 0 to 3 (0..15, e.g. 10, 0xA, 0b1010; "
                          "lines 4 to 7 carry the SPI bus)";
         }},
        {{"--interval", 0, ValueKind::kText, "MS", "", kCommandOptions,
          "milliseconds between two ticks (default 100; 0 to 86400000)",
          "pinwork-cli --bench monitor --interval 250 --count 4", "", kCommandLineTool,
          kMonitor},
         [](const std::string& value, Request* r, std::string* error) {
             unsigned long n = 0;
             if (ParseDecimal(value, kMaxIntervalMs, &n)) r->intervalMs = static_cast<int>(n);
             else
                 *error = "--interval: " + Quoted(value) +
                          " is no time in milliseconds (0 to 86400000)";
         }},
        {{"--count", 0, ValueKind::kText, "N", "", kCommandOptions,
          "end after N ticks (default: run until Ctrl-C)",
          "pinwork-cli --bench monitor --count 3", "", kCommandLineTool, kMonitor},
         [](const std::string& value, Request* r, std::string* error) {
             unsigned long n = 0;
             if (ParseDecimal(value, 1000000000UL, &n) && n > 0) r->count = static_cast<long>(n);
             else *error = "--count: " + Quoted(value) + " is no number of rows (1 or more)";
         }},
        {{"--dac", 0, ValueKind::kText, "VOLTS", "", kCommandOptions,
          "the DAC's set-point at every tick (default 0 V)",
          "pinwork-cli --bench monitor --dac 1.25 --count 3", "", kCommandLineTool, kMonitor},
         [](const std::string& value, Request* r, std::string* error) {
             if (!ParseVolts(value, &r->volts)) *error = NoVolts("--dac", value);
         }},
        {{"--control", 0, ValueKind::kWordList, "LINE,...", "strobe autofeed init select-in",
          kCommandOptions,
          "the control lines on at every tick (strobe, autofeed, init, select-in; the others "
          "off)",
          "pinwork-cli --bench monitor --control strobe,init --count 3", "", kCommandLineTool,
          kMonitor},
         [](const std::string& value, Request* r, std::string* error) {
             std::size_t start = 0;
             while (error->empty() && start <= value.size()) {
                 const std::size_t comma = std::min(value.find(',', start), value.size());
                 const std::string line = value.substr(start, comma - start);
                 if (!SetLine(line, &r->control)) {
                     *error = "--control: " + Quoted(line) +
                              " is none of strobe, autofeed, init, select-in";
                 }
                 start = comma + 1;
             }
         }},
        {{"--status-pins", 0, ValueKind::kNone, "", "", kCommandOptions,
          "the status lines as pin levels", "pinwork-cli --bench monitor --status-pins --count 3",
          "", kCommandLineTool, kMonitor},
         [](const std::string&, Request* r, std::string*) { r->statusPins = true; }},
        {{"--control-pins", 0, ValueKind::kNone, "", "", kCommandOptions,
          "the control byte as pin levels",
          "pinwork-cli --bench monitor --control-pins --count 3", "", kCommandLineTool, kMonitor},
         [](const std::string&, Request* r, std::string*) { r->controlPins = true; }},
        {{"--timestamps", 0, ValueKind::kWord, "iso|unix", "iso unix", kCommandOptions,
          "the wall-clock time on each row after the time since start: iso (UTC, ms) or unix "
          "(seconds, us)",
          "pinwork-cli --bench monitor --timestamps iso --count 3", "", kCommandLineTool,
          kMonitor},
         [](const std::string& value, Request* r, std::string* error) {
             const std::string t = Lower(value);
             if (t == "iso") r->timestamps = Timestamps::kIso;
             else if (t == "unix") r->timestamps = Timestamps::kUnix;
             else *error = "--timestamps: " + Quoted(value) + " is none of iso, unix";
         }},
        {{"--no-loopback", 0, ValueKind::kNone, "", "", kCommandOptions,
          "skip the DAC -> ADC sweep (a port with no converters)",
          "pinwork-cli --bench selftest --no-loopback", "", kCommandLineTool,
          CommandBit(Command::kSelfTest)},
         [](const std::string&, Request* r, std::string*) { r->loopback = false; }},
        {{"--listen", 0, ValueKind::kText, "ADDRESS:PORT", "", kCommandOptions,
          "the address and TCP port to serve on (default 127.0.0.1:5025; 0.0.0.0:5025 for "
          "every network of the machine)",
          "pinwork-cli --bench serve --listen 127.0.0.1:5025", "", kCommandLineTool,
          CommandBit(Command::kServe)},
         [](const std::string& value, Request* r, std::string* error) {
             if (value.empty()) *error = "--listen needs a value: ADDRESS:PORT";
             else r->listen = value;
         }},
    };
    return rows;
}

const ToolRow* FindToolRow(const OptionDef* def) {
    for (const ToolRow& row : ToolRows()) {
        if (&row.def == def) return &row;
    }
    return nullptr;
}

// "adc, dac and monitor": the commands an option belongs to.
std::string CommandsOf(const OptionDef& def) {
    std::vector<std::string> names;
    for (const CommandDef& c : CommandTable()) {
        if (def.commands & CommandBit(c.command)) names.push_back(c.name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// One operand of a command (an argument that is not an option). False: none is allowed here.
bool TakeOperand(const std::string& arg, int index, Request* r, std::string* error) {
    switch (r->command) {
    case Command::kData:
        if (index != 0) return false;
        if (!ParseByte(arg, &r->dataValue))
            *error = "data: " + Quoted(arg) +
                     " is no byte (0..255, e.g. 165, 0xA5, A5h, 0b10100101)";
        return true;
    case Command::kDac:
        if (index != 0) return false;
        if (!ParseVolts(arg, &r->volts)) *error = NoVolts("dac", arg);
        return true;
    case Command::kControl:
        if (!SetLine(arg, &r->control))
            *error = "control: " + Quoted(arg) + " is none of strobe, autofeed, init, select-in";
        return true;
    default:
        return false;
    }
}

// An option the panel program takes and the tool does not, named in an error as what it is.
std::string PanelOnly(const std::string& option) {
    for (const OptionDef* def : EngineOptionTable()) {
        if (def->name == option && (def->programs & kCommandLineTool) == 0) {
            if (option == "--bus-view") {
                return "--bus-view opens a window: it is an option of pinwork, not of "
                       "pinwork-cli";
            }
            if (option == "--serve") {
                return "--serve is an option of pinwork; pinwork-cli serves with its command: "
                       "pinwork-cli serve [--listen ADDRESS:PORT]";
            }
            return option + " is an option of pinwork, not of pinwork-cli";
        }
    }
    return "";
}

// Applies the tokens of one command line to the request in order; the first fault goes into
// *error. The tool's options before the command are taken once the command is known.
class LineReader {
public:
    explicit LineReader(Request* r, std::string* error) : r_(*r), error_(*error) {}

    void Token(const OptionToken& token) {
        if (token.def == nullptr) {
            Operand(token.text);
        } else if (const ToolRow* row = FindToolRow(token.def)) {
            if (r_.command == Command::kNone) pending_.push_back({row, token.value});
            else Tool(*row, token.value);
        } else {
            engine_.Take(*token.def, token.value, &error_);
        }
    }

    void Finish() {
        if (error_.empty() && r_.command == Command::kNone) {
            for (const auto& [row, value] : pending_) {
                if (error_.empty() && row->def.commands == 0) row->take(value, &r_, &error_);
            }
        }
        if (error_.empty()) r_.engine = engine_.Finish(&error_);
        r_.help = r_.engine.help;
        r_.version = r_.engine.version;
        if (!error_.empty() || r_.help || r_.version) return;
        if (r_.command == Command::kNone) {
            error_ = "no command given";
        } else if (r_.port.device >= 0 && r_.engine.backend == PortBackendKind::kPlugin) {
            // A plug-in backend (the bench) is a PC of its own, with no kernel and no device
            // files: the host's /dev/parportN is none of its ports, and looking the number
            // up in the host's list would run it at the host's address.
            error_ = "--port /dev/parport" + std::to_string(r_.port.device) + ": " +
                     r_.engine.plugin +
                     " has no kernel ports: give LPT1, LPT2, LPT3 or a base address";
        } else if (operands_ == 0 && r_.command == Command::kData) {
            error_ = "data: give the byte to write, e.g. data 0xA5";
        } else if (operands_ == 0 && r_.command == Command::kDac) {
            error_ = "dac: give the voltage to set, e.g. dac 1.25";
        }
    }

private:
    void Operand(const std::string& text) {
        if (!error_.empty()) return;
        if (r_.command != Command::kNone) {
            if (!TakeOperand(text, operands_, &r_, &error_)) {
                error_ = std::string(CommandName(r_.command)) + ": unexpected argument " +
                         Quoted(text);
            }
            ++operands_;
            return;
        }
        for (const CommandDef& c : CommandTable()) {
            if (text == c.name) r_.command = c.command;
        }
        if (r_.command == Command::kNone) {
            error_ = "unknown command " + Quoted(text);
            return;
        }
        for (const auto& [row, value] : pending_) {
            if (error_.empty()) Tool(*row, value);
        }
        pending_.clear();
    }

    void Tool(const ToolRow& row, const std::string& value) {
        if (!error_.empty()) return;
        if (row.def.commands != 0 && (row.def.commands & CommandBit(r_.command)) == 0) {
            error_ = std::string(CommandName(r_.command)) + ": " + row.def.name +
                     " is an option of " + CommandsOf(row.def) + " only";
            return;
        }
        row.take(value, &r_, &error_);
    }

    Request& r_;
    std::string& error_;
    EngineOptionReader engine_;
    std::vector<std::pair<const ToolRow*, std::string>> pending_;
    int operands_ = 0;
};

}  // namespace

const std::vector<CommandDef>& CommandTable() {
    static const std::vector<CommandDef> commands = {
        {"ports", Command::kPorts, "", "",
         MachineHasKernelPorts()
             ? "list LPT1, LPT2 and LPT3 as the panels find them, each with where its address "
               "came from (bios, kernel, option, fixed for LPT3's D000h, bench) and the "
               "kernel's port at its address if there is one; whether the BIOS data area could "
               "be read; and the ports the kernel has (/proc/sys/dev/parport: device, base "
               "address, modes)"
             : "list LPT1, LPT2 and LPT3 as the panels find them, each with where its address "
               "came from (registry, assumed, fixed for LPT3's D000h, bench); a port with no "
               "address is shown missing",
         "pinwork-cli --bench ports"},
        {"data", Command::kData, "VALUE", "",
         "write VALUE (0..255: 165, 0xA5, A5h or 0b10100101) to the data register, all eight "
         "lines; this also drives the SPI lines 4 to 7",
         "pinwork-cli --bench data 0xA5"},
        {"status", Command::kStatus, "", "",
         "read the status register and show BUSY, ACK, PAPER END, SELECT and ERROR",
         "pinwork-cli --bench status"},
        {"control", Command::kControl, "[strobe] [autofeed] [init] [select-in]",
         "strobe autofeed init select-in",
         "write the control register: the lines named on, the others off",
         "pinwork-cli --bench control strobe init"},
        {"adc", Command::kAdc, "", "",
         "one ADC reading in volts (0 to 2.5 V); the bus is put idle first", "pinwork-cli --bench adc"},
        {"dac", Command::kDac, "VOLTS", "",
         "set the DAC (0 to 2.5 V; a value outside is clamped, and said); shows the code sent "
         "and the volts it stands for",
         "pinwork-cli --bench dac 1.25"},
        {"monitor", Command::kMonitor, "", "",
         "the operator panel's converter mode: at every tick read the ADC, set the DAC, read "
         "the status lines and write the control register; one row per tick: time, ADC volts "
         "(-1.0: not ready), BUSY, ACK, PAPER END, SELECT, control byte. Runs until Ctrl-C "
         "or --count ticks",
         "pinwork-cli --bench monitor --count 5 -f csv > adc.csv"},
        {"selftest", Command::kSelfTest, "", "",
         "check the port: the status lines read stable, the control register reads back what "
         "is written (not checked through ppdev, whose kernel answers from its own copy), the "
         "data register reads back 0xAA, 0x55 and more, and a DAC -> ADC loopback sweep (17 "
         "points, 0 to 2.5 V) stays within 2 codes; exit 1 if a check fails",
         "pinwork-cli --bench selftest"},
        {"serve", Command::kServe, "", "",
         "answer SCPI commands on a TCP socket (default 127.0.0.1:5025) for lab scripts: "
         "PyVISA's TCPIP::HOST::5025::SOCKET, lxi scpi; the DAC, the ADC, the data and "
         "control registers, the status lines and the self-test, until Ctrl-C",
         "pinwork-cli --bench serve --listen 127.0.0.1:5025"},
    };
    return commands;
}

std::vector<const OptionDef*> ToolOptionTable() {
    std::vector<const OptionDef*> table;
    for (const ToolRow& row : ToolRows()) table.push_back(&row.def);
    return table;
}

std::vector<const OptionDef*> CommandLineTable() {
    std::vector<const OptionDef*> table;
    for (const OptionDef* def : EngineOptionTable()) {
        if (def->programs & kCommandLineTool) table.push_back(def);
    }
    for (const ToolRow& row : ToolRows()) table.push_back(&row.def);
    return table;
}

const char* CommandName(Command command) {
    for (const CommandDef& c : CommandTable()) {
        if (c.command == command) return c.name;
    }
    return "";
}

bool ParseByte(const std::string& text, std::uint8_t* value) {
    unsigned long v = 0;
    if (!ParseNumber(text, true, 0xFF, &v)) return false;
    *value = static_cast<std::uint8_t>(v);
    return true;
}

bool ParsePortChoice(const std::string& text, PortChoice* port) {
    const std::string name = Lower(text);
    if (name == "lpt1" || name == "lpt2" || name == "lpt3") {
        *port = PortChoice{name[3] - '0', 0};
        return true;
    }
    // A device file names a kernel port by number only: nothing else of the path is used.
    const std::string device = "/dev/parport";
    if (text.rfind(device, 0) == 0) {
        const std::string digits = text.substr(device.size());
        unsigned long n = 0;
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != digits.npos ||
            !ParseNumber(digits, false, 999, &n)) {
            return false;
        }
        *port = PortChoice{0, 0, static_cast<int>(n)};
        return true;
    }
    // The three registers, base to base + 2, must lie within the 16-bit I/O space.
    unsigned long v = 0;
    if (!ParseNumber(text, false, 0xFFFD, &v) || v == 0) return false;
    *port = PortChoice{0, static_cast<std::uint16_t>(v)};
    return true;
}

bool ParseVolts(const std::string& text, double* volts) {
    return ParseDecimalVolts(text, volts);
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    const SplitLine line = SplitCommandLine(args, CommandLineTable(), /*stopAtUnknown=*/false);
    LineReader reader(&result.request, &result.error);
    for (const OptionToken& token : line.tokens) {
        reader.Token(token);
        if (!result.error.empty()) return result;
    }
    if (!line.error.empty()) {
        const std::string panelOnly = PanelOnly(line.unknown);
        result.error = panelOnly.empty() ? line.error : panelOnly;
        return result;
    }
    reader.Finish();
    const Request& r = result.request;
    if (result.error.empty() && !r.engine.publish.url.empty() && r.command != Command::kMonitor &&
        !r.help && !r.version)
        result.error = "--publish sends the rows of monitor: give it with monitor";
    return result;
}

}  // namespace cli
