// The rows of pinwork-cli's command line: its commands (CommandTable) and its own options
// (ToolRows), each with its help line and example, and what taking it does to the request.
#include "cli/tool_rows.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/io/machine_ports.h"
#include "platform/start/engine_options.h"
#include "spi/spi_lines.h"

namespace cli {

std::string Lower(std::string text) {
    // tolower is undefined for a negative char, so each byte passes through unsigned char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Turns one line on and leaves the others as they are, so calls for several names add up and a
// repeated name changes nothing. An unknown or empty name returns false with nothing set, and
// wording the error is left to the caller.
bool SetLine(const std::string& name, ControlLines* lines) {
    const std::string n = Lower(name);
    if (n == "strobe") lines->strobe = true;
    else if (n == "autofeed" || n == "auto-feed") lines->autoFeed = true;
    else if (n == "init") lines->init = true;
    else if (n == "select-in" || n == "selectin") lines->selectIn = true;
    else return false;
    return true;
}

// `what` is the option or command at fault, such as "--dac", and goes in front of the quoted text
// the user typed.
std::string NoVolts(const std::string& what, const std::string& value) {
    return what + ": " + Quoted(value) + " is no voltage (a number of volts, e.g. 1.25)";
}

namespace {

// One day: 24 * 60 * 60 * 1000 = 86400000, well within a 32-bit int, which the cast in --interval
// relies on. The help and the error text of --interval spell the number out and must change with
// it.
constexpr long kMaxIntervalMs = 24L * 60 * 60 * 1000;

// Sets of commands with one bit each, given as the last field of a row to tie the option to those
// commands. Rows for every command, such as --port, leave that field out.
constexpr unsigned kMonitor = CommandBit(Command::kMonitor);
constexpr unsigned kConverters =
    CommandBit(Command::kAdc) | CommandBit(Command::kDac) | CommandBit(Command::kMonitor);

// Each tool row carries one of these two headings as its group in the help.
const char* const kEveryCommand = "Options of every command:";
const char* const kCommandOptions = "Options of the commands:";

// Device files are offered only where the machine can have kernel ports. The text is made once,
// when ToolRows is first called, and stays the same for the run.
std::string PortHelp() {
    return MachineHasKernelPorts()
               ? "LPT1 (default), LPT2, LPT3, a kernel port's device file /dev/parportN, or a "
                 "base address: 888, 0x378, 378h"
               : "LPT1 (default), LPT2, LPT3, or a base address: 888, 0x378, 378h";
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to a row's def stay good.
// Each row pairs an option's description with the function that takes its value, which either
// changes the request or puts a message in *error and otherwise leaves *error alone. --pins
// chooses its field by r->command, so the command must be in the request before that option is
// taken.
const std::vector<ToolRow>& ToolRows() {
    static const std::vector<ToolRow> rows = {
        {{"--port", 'p', ValueKind::kText, "PORT", "LPT1 LPT2 LPT3", kEveryCommand, PortHelp(),
          "pinwork-cli --bench -p LPT2 status", "", kCommandLineTool},
         [](const std::string& value, Request* r, std::string* error) {
             // The message asks MachineHasKernelPorts again, so that it suggests a device file
             // only where the help does too.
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
             // Upper or lower case makes no difference: "JSON" is taken as json. Lower works on a
             // copy, so the error still quotes the word as it was typed.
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
             // The mask of the free data lines doubles as the largest value allowed. It covers the
             // low four bits, so the limit is 15: 0b1010 is stored as 10, while 16 is refused
             // because it would reach into the bus lines. The cast to a byte therefore loses
             // nothing.
             if (ParseNumber(value, true, SPI_FREE_DATA_LINES, &n)) r->dataBits = static_cast<std::uint8_t>(n);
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
             // Zero is a valid interval, unlike a zero --count, so there is no lower bound to test
             // here.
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
             // ParseDecimal is given only an upper limit, so zero is turned away by the separate
             // test. One billion still fits a long of 32 bits, its size on Windows.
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
             // The comparison is <= so that an empty last item is looked at too. "strobe," has 7
             // characters: after the comma at 6, start is 7, the item is empty and SetLine refuses
             // it. An empty value fails the same way on the first pass. The loop also relies on
             // *error being empty on entry.
             while (error->empty() && start <= value.size()) {
                 // With no comma left, find gives npos, which min cuts to the length of the value.
                 // For "strobe,init" (11 characters) the first comma is at 6 and the next item
                 // starts at 7; then comma is 11, the item is "init", and start becomes 12, which
                 // ends the loop.
                 const std::size_t comma = std::min(value.find(',', start), value.size());
                 const std::string line = value.substr(start, comma - start);
                 // Lines go into the request as they are read, so "strobe,foo" has already turned
                 // strobe on when foo fails. The caller has to go by *error, not by the state of
                 // the request.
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
             // RunServe reads an empty listen as "not given" and uses its default, so an empty
             // value has to be refused here or it would pass unnoticed. The form of the address is
             // checked later, when RunServe parses it.
             if (value.empty()) *error = "--listen needs a value: ADDRESS:PORT";
             else r->listen = value;
         }},
    };
    return rows;
}

// Only describes the commands: unlike an option row, an entry has no function to run. Some help
// texts repeat values set elsewhere, such as the 17 points and 2 codes of selftest
// (cli/selftest.h) and the default address of serve (cli/serve.h), and must be kept in step with
// them.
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
    // The loop variable must be a reference: the address of a copy's def would dangle after each
    // pass, while this one points into the static rows.
    for (const ToolRow& row : ToolRows()) table.push_back(&row.def);
    return table;
}

// Joins the engine's options that this program takes with the tool's own, the engine's first. The
// vector is new on each call, but it holds pointers to definitions kept elsewhere and owns none of
// them.
std::vector<const OptionDef*> CommandLineTable() {
    std::vector<const OptionDef*> table;
    for (const OptionDef* def : EngineOptionTable()) {
        // programs is a set of bits, so an option shared with other programs passes as long as the
        // command-line bit is among them.
        if (def->programs & kCommandLineTool) table.push_back(def);
    }
    // No test is needed here, since every tool row is marked kCommandLineTool.
    for (const ToolRow& row : ToolRows()) table.push_back(&row.def);
    return table;
}

// Looks the command up in CommandTable, where the first match wins, so each Command should keep a
// single entry. A command without an entry gives an empty string rather than null, which can be
// printed as it is. The name belongs to the static table and must not be freed.
const char* CommandName(Command command) {
    for (const CommandDef& c : CommandTable()) {
        if (c.command == command) return c.name;
    }
    return "";
}

}  // namespace cli
