// The engine's own option rows (EngineRows): the backend, the real ports behind LPT1 and
// LPT2, the trace, --verbose, --help, --version, the panel program's options and --publish,
// each with its help line and examples, and what taking it does to the options.
#include "platform/start/engine_rows.h"

#include <algorithm>
#include <string>

#include "platform/io/machine_ports.h"

// Shared by the --direct-io row and, through EngineOptionReader::Take, by the plug-ins' options,
// so a conflict is caught whichever comes first. Repeating one option is accepted. With --bench
// and then --direct-io, backendOption is already "--bench", the names differ, and the error is set
// while the bench stays chosen. The default backend leaves backendOption empty, so the first
// explicit choice never conflicts with it.
void ChooseBackend(const std::string& option, PortBackendKind kind, Seen* seen,
                   std::string* error) {
    if (!seen->backendOption.empty() && seen->backendOption != option) {
        *error = seen->backendOption + " and " + option +
                 " both choose the port backend: give only one";
        return;
    }
    seen->backendOption = option;
    seen->options.backend = kind;
    // Finish compares this name with each plug-in's option name to find the settings to hand over,
    // so it has to be the registered spelling.
    if (kind == PortBackendKind::kPlugin) seen->options.plugin = option;
}

namespace {

// One hour in milliseconds, which fits the int that quitAfterMs is. The error text of --quit-after
// spells the same limit out, so the two have to change together.
constexpr long kMaxQuitAfterMs = 3600000;

// --lpt1 PORT or --lpt2 PORT: an address, or a kernel port's device file where the system
// has them.
void TakeNamedPort(const char* name, const std::string& value, NamedPort* port,
                   std::string* error) {
    // Parsed into a local first, so a refused value leaves *port as it was. When the option is
    // repeated, the last good value replaces the earlier one. A device number of 0 or more marks a
    // device file, which is refused on a system without kernel ports even though it parsed.
    NamedPort named;
    if (!ParseNamedPort(value, &named) || (named.device >= 0 && !MachineHasKernelPorts())) {
        *error = std::string(name) + ": " + Quoted(value) +
                 " is no port (an address such as 0xD010 or " +
                 (MachineHasKernelPorts() ? "D010h, or /dev/parportN)" : "D010h)");
        return;
    }
    *port = named;
}

// The rows of a group share one heading string, so its text cannot drift from row to row.
const char* const kEngineGroup = "Port and engine options:";
const char* const kPublishGroup = "Publishing to an MQTT broker:";

// The --publish options all go to the publisher's settings, by name.
void TakePublishSetting(const OptionDef& def, const std::string& value, Seen* seen,
                        std::string* error) {
    // The rows that share this handler differ just in def.name, so the name alone tells
    // SetPublishOption which setting is meant. Renaming a row here needs the same change there.
    SetPublishOption(def.name, value, &seen->options.publish, error);
}

}  // namespace

// The table is built on the first call and then stays put: EngineOptionTable hands out the
// addresses of these rows and the reader compares against them, so it must remain one static,
// unchanging vector. Row order is the order in which the table lists the engine's options. The
// lambdas capture nothing, because take is a plain function pointer; whatever they change has to
// be reached through seen or error.
const std::vector<EngineRow>& EngineRows() {
    static const std::vector<EngineRow> rows = {
        {{"--direct-io", 0, ValueKind::kNone, "", "", kEngineGroup, MachinePortsHelp(),
          // Root is a Linux matter; on Windows the driver's DLL grants the access.
          MachineHasKernelPorts() ? "sudo pinwork-cli --direct-io --port 0x378 status"
                                  : "pinwork-cli --direct-io --port 0x378 status",
          MachineHasKernelPorts() ? "sudo pinwork --direct-io" : "pinwork --direct-io"},
         [](const OptionDef&, const std::string&, Seen* seen, std::string* error) {
             // Goes through ChooseBackend instead of setting the backend directly, so that a
             // plug-in chosen on the same command line is noticed.
             ChooseBackend("--direct-io", PortBackendKind::kDirect, seen, error);
         }},
        {{"--lpt1", 0, ValueKind::kText, "PORT", "", kEngineGroup,
          MachineHasKernelPorts()
              ? "the real port behind LPT1, in place of what the BIOS records: an address "
                "(0xD010) or a kernel port's device file (/dev/parportN)"
              : "the real port behind LPT1, in place of what the BIOS records: an address "
                "(0xD010)",
          "pinwork-cli --lpt1 0xD010 ports",
          MachineHasKernelPorts() ? "pinwork --lpt1 /dev/parport0" : "pinwork --lpt1 0xD010"},
         [](const OptionDef&, const std::string& value, Seen* seen, std::string* error) {
             // The array counts from 0, so LPT1 is lpt[0]; Finish adds the 1 back when it names
             // the option.
             TakeNamedPort("--lpt1", value, &seen->options.lpt[0], error);
         }},
        {{"--lpt2", 0, ValueKind::kText, "PORT", "", kEngineGroup,
          "the real port behind LPT2, as --lpt1 for LPT1",
          "pinwork-cli --lpt2 0xE000 --port LPT2 status", "pinwork --lpt2 0xE000"},
         [](const OptionDef&, const std::string& value, Seen* seen, std::string* error) {
             TakeNamedPort("--lpt2", value, &seen->options.lpt[1], error);
         }},
        {{"--trace", 't', ValueKind::kFile, "FILE", "", kEngineGroup,
          "write every line change of the port to FILE as a Value Change Dump (GTKWave, "
          "PulseView, sigrok-cli)",
          "pinwork-cli --bench -t run.vcd monitor --count 10", "pinwork --bench --trace run.vcd"},
         [](const OptionDef&, const std::string& value, Seen* seen, std::string* error) {
             // An empty name has to be refused here, because an empty traceFile is how the options
             // say that no trace is wanted: ApplyEngineOptions would start the run without one and
             // report nothing.
             if (value.empty()) *error = "--trace needs a file name";
             else seen->options.traceFile = value;
         }},
        {{"--trace-clock", 0, ValueKind::kWord, "access|wall", "access wall", kEngineGroup,
          "time in the trace: one port access per microsecond (access, the default), or the "
          "time since the start of the run (wall)",
          "pinwork-cli --bench -t run.vcd --trace-clock wall adc",
          "pinwork --bench -t run.vcd --trace-clock wall"},
         [](const OptionDef&, const std::string& value, Seen* seen, std::string* error) {
             // Noted apart from the value, since "access" leaves traceWallClock false, just as if
             // the option had not been given. Finish needs the difference to report --trace-clock
             // without --trace.
             seen->traceClock = true;
             // Both words assign the flag, so the last one given counts: wall followed by access
             // ends at false. An unknown word leaves it alone.
             if (value == "access" || value == "wall") seen->options.traceWallClock = value == "wall";
             else *error = "--trace-clock: " + Quoted(value) + " is none of access, wall";
         }},
        {{"--verbose", 'v', ValueKind::kNone, "", "", kEngineGroup,
          "say each step of opening the port and loading the panels on stderr; twice (-vv): "
          "also each access to the port's registers",
          "pinwork-cli -vv --bench status", "pinwork -v --bench"},
         [](const OptionDef&, const std::string&, Seen* seen, std::string*) {
             // Counts up and stops at 2, the level at which ApplyEngineOptions adds the notes of
             // port accesses. Three -v give 1, 2 and 2.
             seen->options.verbose = std::min(seen->options.verbose + 1, 2);
         }},
        {{"--help", 'h', ValueKind::kNone, "", "", kEngineGroup, "show this text and exit",
          "pinwork-cli --help", "pinwork --help"},
         [](const OptionDef&, const std::string&, Seen* seen, std::string*) { seen->options.help = true; }},
        {{"--version", 'V', ValueKind::kNone, "", "", kEngineGroup,
          "show the version and exit", "pinwork-cli --version", "pinwork --version"},
         [](const OptionDef&, const std::string&, Seen* seen, std::string*) { seen->options.version = true; }},
        {{"--bus-view", 0, ValueKind::kNone, "", "", "Extra windows:",
          "open the bus view at start: the port's lines as a logic analyzer shows them, the "
          "converters' words decoded, and a chart of the ADC and DAC volts. Ctrl+L opens it "
          "from any window of the program at any time",
          "", "pinwork --bench --bus-view", kPanelProgram},
         [](const OptionDef&, const std::string&, Seen* seen, std::string*) { seen->options.busView = true; }},
        {{"--serve", 0, ValueKind::kOptionalText, "[ADDRESS:PORT]", "", "Remote control:",
          "serve the operator panel as an SCPI instrument on a TCP socket (default "
          "127.0.0.1:5025); while a client holds control the panel shows Remote, and Alt+C "
          "(Local) gives it back",
          "", "pinwork --bench --serve 127.0.0.1:5025", kPanelProgram},
         [](const OptionDef&, const std::string& value, Seen* seen, std::string*) {
             // A flag of its own is needed because the address is optional: --serve alone leaves
             // serveAddress empty, which stands for the default address and not for serving being
             // off.
             seen->options.serve = true;
             seen->options.serveAddress = value;
         }},
        {{"--publish", 0, ValueKind::kText, "URL", "", kPublishGroup,
          "publish each row of monitor, or each tick of the operator panel, as one JSON object "
          "(monitor's JSON row), to the MQTT broker and topic of URL: "
          "mqtt://[USER@]HOST[:PORT]/TOPIC "
          "(port 1883; mqtts:// for TLS, port 8883); TOPIC/status carries online and offline, "
          "retained",
          "pinwork-cli monitor --publish mqtt://broker/lab/b1",
          "pinwork --publish mqtt://broker/lab/b1"},
         TakePublishSetting},
        {{"--publish-only", 0, ValueKind::kNone, "", "", kPublishGroup,
          "the rows to the broker only, none on standard output",
          "pinwork-cli monitor --publish mqtt://broker/lab/b1 --publish-only", "",
          kCommandLineTool},
         TakePublishSetting},
        {{"--publish-qos", 0, ValueKind::kWord, "0|1", "0 1", kPublishGroup,
          "1 (default): each row is kept until the broker has it; 0: each is sent once, and "
          "rows can be lost",
          "pinwork-cli monitor --publish mqtt://broker/lab/b1 --publish-qos 0",
          "pinwork --publish mqtt://broker/lab/b1 --publish-qos 0"},
         TakePublishSetting},
        {{"--publish-ca", 0, ValueKind::kFile, "FILE", "", kPublishGroup,
          "the CA certificate of the broker's certificate (default: the system's CA store)",
          "pinwork-cli monitor --publish mqtts://broker/lab/b1 --publish-ca ca.pem",
          "pinwork --publish mqtts://broker/lab/b1 --publish-ca ca.pem"},
         TakePublishSetting},
        {{"--publish-password-file", 0, ValueKind::kFile, "FILE", "", kPublishGroup,
          "the broker password: the first line of FILE (else the environment variable "
          "PINWORK_MQTT_PASSWORD; never in the URL, which the process list shows)",
          "pinwork-cli monitor --publish mqtt://me@h/b1 --publish-password-file pw",
          "pinwork --publish mqtt://me@broker/lab/b1 --publish-password-file pw"},
         TakePublishSetting},
        {{"--publish-buffer", 0, ValueKind::kText, "ROWS", "", kPublishGroup,
          "rows kept until the broker acknowledges them (default 10000; 1 to 1000000); past "
          "that, rows are dropped, counted and said",
          "pinwork-cli monitor --publish mqtt://broker/lab/b1 --publish-buffer 1000",
          "pinwork --publish mqtt://broker/lab/b1 --publish-buffer 100000"},
         TakePublishSetting},
        {{"--publish-wait", 0, ValueKind::kText, "SECONDS", "", kPublishGroup,
          "how long to wait for the broker at the start and at the end of the run (default 5; "
          "0 to 3600)",
          "pinwork-cli monitor --publish mqtt://broker/lab/b1 --publish-wait 30",
          "pinwork --publish mqtt://broker/lab/b1 --publish-wait 30"},
         TakePublishSetting},
        {{"--quit-after", 0, ValueKind::kText, "MS", "", "Timing:",
          "end the program MS milliseconds after its event loop starts, its first panel "
          "shown (start-up timing)",
          "", "pinwork --bench --quit-after 2000", kPanelProgram},
         [](const OptionDef&, const std::string& value, Seen* seen, std::string* error) {
             // Zero is a valid delay and differs from the default of -1, which means that no end
             // is set. A value that is refused leaves quitAfterMs unchanged. The limit passed to
             // ParseDecimal keeps the cast to int within range: 2000 is stored as 2000, while
             // 3600001 is over the limit and gives the error.
             unsigned long ms = 0;
             if (ParseDecimal(value, kMaxQuitAfterMs, &ms))
                 seen->options.quitAfterMs = static_cast<int>(ms);
             else
                 *error = "--quit-after: " + Quoted(value) +
                          " is not a number of milliseconds from 0 to 3600000";
         }},
    };
    return rows;
}
