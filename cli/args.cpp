// pinwork-cli's command line parsed: the tokens taken in order into the request (the tool's
// options once the command is known), the commands' operands, and the checks across them.
#include "cli/args.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/tool_rows.h"
#include "platform/start/engine_options.h"

namespace cli {
namespace {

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
