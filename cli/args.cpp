#include "cli/args.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/core/engine_options.h"

namespace cli {
namespace {

constexpr long kMaxIntervalMs = 24L * 60 * 60 * 1000;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Counts and times: plain decimal digits.
bool ParseDecimal(const std::string& text, unsigned long max, unsigned long* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != text.npos) return false;
    return ParseNumber(text, false, max, value);
}

// The state of one parse: the arguments after the command and where we stand in them.
struct Cursor {
    const std::vector<std::string>& args;
    std::size_t i = 0;
    std::string* error;

    const std::string& arg() const { return args[i]; }

    // "--name=value" or "--name value"; false (with no error) when arg() is not --name.
    bool Option(const std::string& name, std::string* value) {
        const std::string& a = args[i];
        if (a.rfind(name + "=", 0) == 0) {
            *value = a.substr(name.size() + 1);
            return true;
        }
        if (a != name) {
            return false;
        }
        if (i + 1 >= args.size()) {
            *error = "option " + name + " needs a value";
            return true;
        }
        *value = args[++i];
        return true;
    }
};

// --port and --format, taken before or after the command.
bool TakeToolOption(Cursor& c, Request* r) {
    std::string value;
    if (c.Option("--port", &value)) {
        if (c.error->empty() && !ParsePortChoice(value, &r->port)) {
            *c.error = "--port: " + Quoted(value) +
                       " is no port (LPT1, LPT2, LPT3, a device such as /dev/parport0, or "
                       "a base address from 1 to FFFDh such as 0x378 or 378h)";
        }
        return true;
    }
    if (c.Option("--format", &value)) {
        const std::string f = Lower(value);
        if (f == "text") r->format = OutputFormat::kText;
        else if (f == "csv") r->format = OutputFormat::kCsv;
        else if (f == "json") r->format = OutputFormat::kJson;
        else if (c.error->empty())
            *c.error = "--format: " + Quoted(value) + " is none of text, csv, json";
        return true;
    }
    return false;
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

std::string NoDataBits(const std::string& value) {
    return "--data: " + Quoted(value) +
           " is no value for data lines 0 to 3 (0..15, e.g. 10, 0xA, 0b1010; lines 4 to 7 "
           "carry the SPI bus)";
}

std::string NoVolts(const std::string& what, const std::string& value) {
    return what + ": " + Quoted(value) + " is no voltage (a number of volts, e.g. 1.25)";
}

// Options of adc, dac and monitor that take a value. True when arg() was one of them.
bool TakeConverterOption(Cursor& c, Request* r, bool monitor) {
    std::string v;
    unsigned long n = 0;
    if (c.Option("--data", &v)) {
        if (c.error->empty()) {
            if (ParseNumber(v, true, 0x0F, &n)) r->dataBits = static_cast<std::uint8_t>(n);
            else *c.error = NoDataBits(v);
        }
        return true;
    }
    if (!monitor) {
        return false;
    }
    if (c.Option("--dac", &v)) {
        if (c.error->empty() && !ParseVolts(v, &r->volts)) *c.error = NoVolts("--dac", v);
        return true;
    }
    if (c.Option("--interval", &v)) {
        if (c.error->empty()) {
            if (ParseDecimal(v, kMaxIntervalMs, &n))
                r->intervalMs = static_cast<int>(n);
            else
                *c.error = "--interval: " + Quoted(v) +
                           " is no time in milliseconds (0 to 86400000)";
        }
        return true;
    }
    if (c.Option("--timestamps", &v)) {
        const std::string t = Lower(v);
        if (t == "iso") r->timestamps = Timestamps::kIso;
        else if (t == "unix") r->timestamps = Timestamps::kUnix;
        else if (c.error->empty())
            *c.error = "--timestamps: " + Quoted(v) + " is none of iso, unix";
        return true;
    }
    if (c.Option("--count", &v)) {
        if (c.error->empty()) {
            if (ParseDecimal(v, 1000000000UL, &n) && n > 0)
                r->count = static_cast<long>(n);
            else
                *c.error = "--count: " + Quoted(v) + " is no number of rows (1 or more)";
        }
        return true;
    }
    if (c.Option("--control", &v)) {
        std::size_t start = 0;
        while (c.error->empty() && start <= v.size()) {
            const std::size_t comma = std::min(v.find(',', start), v.size());
            const std::string line = v.substr(start, comma - start);
            if (!SetLine(line, &r->control)) {
                *c.error = "--control: " + Quoted(line) +
                           " is none of strobe, autofeed, init, select-in";
            }
            start = comma + 1;
        }
        return true;
    }
    if (c.arg() == "--status-pins") {
        r->statusPins = true;
        return true;
    }
    if (c.arg() == "--control-pins") {
        r->controlPins = true;
        return true;
    }
    return false;
}

struct CommandEntry {
    const char* name;
    Command command;
};
constexpr CommandEntry kCommands[] = {
    {"ports", Command::kPorts},   {"data", Command::kData}, {"status", Command::kStatus},
    {"control", Command::kControl}, {"adc", Command::kAdc},  {"dac", Command::kDac},
    {"monitor", Command::kMonitor}, {"selftest", Command::kSelfTest},
};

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

// How many arguments from args[i] on form one engine option: 0 when args[i] is none, 1 for a
// flag or --name=value, 2 for --name value. The engine's parser is asked; what it says of the
// option's value or of the line as a whole is reported when all engine options are parsed
// together.
std::size_t EngineOptionLength(const std::vector<std::string>& args, std::size_t i) {
    const ParsedOptions alone = ParseEngineOptions({args[i]}, true);
    if (!alone.rest.empty()) {
        return 0;
    }
    if (i + 1 >= args.size() || alone.error.find("needs a value") == std::string::npos) {
        return 1;
    }
    return ParseEngineOptions({args[i], args[i + 1]}, true).rest.empty() ? 2 : 1;
}

// The command's own arguments; engine options found among them go to `engineArgs`.
void ParseCommandArgs(const std::vector<std::string>& args, Request* r, std::string* error,
                      std::vector<std::string>* engineArgs) {
    Cursor c{args, 1, error};
    int operands = 0;
    bool optionsEnded = false;
    for (; c.i < args.size() && error->empty(); ++c.i) {
        const std::string& a = c.arg();
        double number = 0.0;
        const bool looksLikeOption = !optionsEnded && a.size() > 1 && a[0] == '-' &&
                                     !ParseVolts(a, &number);
        if (looksLikeOption) {
            if (a == "--") {
                optionsEnded = true;
            } else if (a == "--help" || a == "-h") {
                r->help = true;
            } else if (TakeToolOption(c, r)) {
            } else if (a == "--no-loopback" && r->command == Command::kSelfTest) {
                r->loopback = false;
            } else if (a == "--pins" &&
                       (r->command == Command::kStatus || r->command == Command::kControl)) {
                (r->command == Command::kStatus ? r->statusPins : r->controlPins) = true;
            } else if ((r->command == Command::kAdc || r->command == Command::kDac ||
                        r->command == Command::kMonitor) &&
                       TakeConverterOption(c, r, r->command == Command::kMonitor)) {
            } else if (const std::size_t n = EngineOptionLength(args, c.i); n > 0) {
                engineArgs->insert(engineArgs->end(), args.begin() + static_cast<long>(c.i),
                                   args.begin() + static_cast<long>(c.i + n));
                c.i += n - 1;
            } else {
                *error = std::string(CommandName(r->command)) + ": unknown option " + Quoted(a);
            }
            continue;
        }
        if (!TakeOperand(a, operands, r, error)) {
            *error =
                std::string(CommandName(r->command)) + ": unexpected argument " + Quoted(a);
        }
        ++operands;
    }
    if (error->empty() && operands == 0 && !r->help) {
        if (r->command == Command::kData) *error = "data: give the byte to write, e.g. data 0xA5";
        if (r->command == Command::kDac) *error = "dac: give the voltage to set, e.g. dac 1.25";
    }
}

}  // namespace

constexpr const char* kNoBusView =
    "--bus-view opens a window: it is an option of pinwork, not of pinwork-cli";

const char* CommandName(Command command) {
    for (const auto& c : kCommands) {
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
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *volts = v;
    return true;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Request& r = result.request;
    // The engine stops at the first argument it does not know. Take the tool's own options
    // found there and let the engine go on after them, so both kinds mix in any order.
    std::vector<std::string> engineArgs = args;
    std::vector<std::string> rest;
    std::vector<std::string> engineOnly;  // the engine options before the command
    for (;;) {
        ParsedOptions parsed = ParseEngineOptions(engineArgs, /*stopAtFirstOperand=*/true);
        if (!parsed.error.empty()) {
            result.error = parsed.error;
            return result;
        }
        const std::size_t engineEnd = engineArgs.size() - parsed.rest.size();
        Cursor c{parsed.rest, 0, &result.error};
        while (c.i < parsed.rest.size() && TakeToolOption(c, &r)) {
            ++c.i;
        }
        if (!result.error.empty()) return result;
        if (c.i == 0) {
            r.engine = parsed.options;
            engineOnly.assign(engineArgs.begin(), engineArgs.begin() + static_cast<long>(engineEnd));
            rest = std::move(parsed.rest);
            break;
        }
        engineArgs.resize(engineEnd);
        engineArgs.insert(engineArgs.end(), parsed.rest.begin() + static_cast<long>(c.i),
                          parsed.rest.end());
    }
    if (r.engine.busView) {
        result.error = kNoBusView;
        return result;
    }
    r.help = r.engine.help;
    r.version = r.engine.version;
    if (rest.empty()) {
        if (!r.help && !r.version) result.error = "no command given";
        return result;
    }
    for (const auto& c : kCommands) {
        if (rest[0] == c.name) r.command = c.command;
    }
    if (r.command == Command::kNone) {
        result.error = (rest[0].size() > 1 && rest[0][0] == '-')
                           ? "unknown option " + Quoted(rest[0])
                           : "unknown command " + Quoted(rest[0]);
        return result;
    }
    // Engine options may follow the command too: all of them are parsed again together, so
    // that the engine's checks (bench settings need --bench, ...) see the whole line.
    std::vector<std::string> late;
    ParseCommandArgs(rest, &r, &result.error, &late);
    if (result.error.empty() && !late.empty()) {
        engineOnly.insert(engineOnly.end(), late.begin(), late.end());
        const ParsedOptions all = ParseEngineOptions(engineOnly, /*stopAtFirstOperand=*/false);
        if (!all.error.empty()) {
            result.error = all.error;
            return result;
        }
        r.engine = all.options;
        r.help = r.help || r.engine.help;
        r.version = r.version || r.engine.version;
        if (r.engine.busView) result.error = kNoBusView;
    }
    if (result.error.empty() && !r.engine.publish.url.empty() && r.command != Command::kMonitor &&
        !r.help)
        result.error = "--publish sends the rows of monitor: give it with monitor";
    return result;
}

}  // namespace cli
