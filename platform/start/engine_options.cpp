#include "platform/start/engine_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/verbose.h"
#include "platform/io.h"
#include "platform/io/machine_ports.h"
#include "platform/io/port_backend.h"
#include "platform/io/trace_port.h"
#include "platform/memory.h"
#include "platform/net/publisher.h"

namespace {

// The plug-in backends as one command line sets them.
struct PluginChoice {
    const BackendPlugin* plugin;
    std::shared_ptr<BackendSettings> settings;
    std::string settingGiven;  // the first of its settings given, e.g. "--bench-adc"
};

}  // namespace

// What one parse has seen so far, for the checks across options.
struct EngineOptionReader::Seen {
    EngineOptions options;
    std::vector<PluginChoice> plugins;
    std::string backendOption;  // the option that chose the backend, e.g. "--direct-io"
    bool traceClock = false;    // --trace-clock given
};

namespace {

using Seen = EngineOptionReader::Seen;

// A second, different backend option is refused: taking the last one would let a command line
// meant for the bench reach the machine's real ports.
void ChooseBackend(const std::string& option, PortBackendKind kind, Seen* seen,
                   std::string* error) {
    if (!seen->backendOption.empty() && seen->backendOption != option) {
        *error = seen->backendOption + " and " + option +
                 " both choose the port backend: give only one";
        return;
    }
    seen->backendOption = option;
    seen->options.backend = kind;
    if (kind == PortBackendKind::kPlugin) seen->options.plugin = option;
}

std::vector<PluginChoice> FreshPlugins() {
    std::vector<PluginChoice> plugins;
    for (const BackendPlugin& plugin : BackendPlugins()) {
        plugins.push_back({&plugin, plugin.newSettings ? plugin.newSettings() : nullptr, {}});
    }
    return plugins;
}

constexpr long kMaxQuitAfterMs = 3600000;

// --lpt1 PORT or --lpt2 PORT: an address, or a kernel port's device file where the system
// has them.
void TakeNamedPort(const char* name, const std::string& value, NamedPort* port,
                   std::string* error) {
    NamedPort named;
    if (!ParseNamedPort(value, &named) || (named.device >= 0 && !MachineHasKernelPorts())) {
        *error = std::string(name) + ": " + Quoted(value) +
                 " is no port (an address such as 0xD010 or " +
                 (MachineHasKernelPorts() ? "D010h, or /dev/parportN)" : "D010h)");
        return;
    }
    *port = named;
}

// One engine option: its row and what taking it does. `value` is "" for a flag.
struct EngineRow {
    OptionDef def;
    void (*take)(const OptionDef& def, const std::string& value, Seen* seen, std::string* error);
};

const char* const kEngineGroup = "Port and engine options:";
const char* const kPublishGroup = "Publishing to an MQTT broker:";

// The --publish options all go to the publisher's settings, by name.
void TakePublishSetting(const OptionDef& def, const std::string& value, Seen* seen,
                        std::string* error) {
    SetPublishOption(def.name, value, &seen->options.publish, error);
}

// The engine's own options. The plug-ins' options come first in the help, their settings
// after these (EngineOptionTable).
const std::vector<EngineRow>& EngineRows() {
    static const std::vector<EngineRow> rows = {
        {{"--direct-io", 0, ValueKind::kNone, "", "", kEngineGroup, MachinePortsHelp(),
          // Root is a Linux matter; on Windows the driver's DLL grants the access.
          MachineHasKernelPorts() ? "sudo pinwork-cli --direct-io --port 0x378 status"
                                  : "pinwork-cli --direct-io --port 0x378 status",
          MachineHasKernelPorts() ? "sudo pinwork --direct-io" : "pinwork --direct-io"},
         [](const OptionDef&, const std::string&, Seen* seen, std::string* error) {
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
             if (value.empty()) *error = "--trace needs a file name";
             else seen->options.traceFile = value;
         }},
        {{"--trace-clock", 0, ValueKind::kWord, "access|wall", "access wall", kEngineGroup,
          "time in the trace: one port access per microsecond (access, the default), or the "
          "time since the start of the run (wall)",
          "pinwork-cli --bench -t run.vcd --trace-clock wall adc",
          "pinwork --bench -t run.vcd --trace-clock wall"},
         [](const OptionDef&, const std::string& value, Seen* seen, std::string* error) {
             seen->traceClock = true;
             if (value == "access" || value == "wall") seen->options.traceWallClock = value == "wall";
             else *error = "--trace-clock: " + Quoted(value) + " is none of access, wall";
         }},
        {{"--verbose", 'v', ValueKind::kNone, "", "", kEngineGroup,
          "say each step of opening the port and loading the panels on stderr; twice (-vv): "
          "also each access to the port's registers",
          "pinwork-cli -vv --bench status", "pinwork -v --bench"},
         [](const OptionDef&, const std::string&, Seen* seen, std::string*) {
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

// -vv: one line on stderr for each access to the port's registers, as the program makes it.
class AccessNotes final : public PortBackend {
public:
    explicit AccessNotes(std::unique_ptr<PortBackend> inner) : inner_(std::move(inner)) {}
    void WriteData(std::uint8_t value) override {
        Note("write data", value);
        inner_->WriteData(value);
    }
    std::uint8_t ReadData() override { return Note("read data", inner_->ReadData()); }
    std::uint8_t ReadStatus() override { return Note("read status", inner_->ReadStatus()); }
    void WriteControl(std::uint8_t value) override {
        Note("write control", value);
        inner_->WriteControl(value);
    }
    std::uint8_t ReadControl() override { return Note("read control", inner_->ReadControl()); }

private:
    static std::uint8_t Note(const char* what, std::uint8_t value) {
        char text[48];
        std::snprintf(text, sizeof text, "port: %s %02Xh", what, unsigned{value});
        VerboseNote(text);
        return value;
    }
    std::unique_ptr<PortBackend> inner_;
};

// The line trace of the run, from --trace.
std::shared_ptr<VcdTrace>& RunTrace() {
    static std::shared_ptr<VcdTrace> trace;
    return trace;
}

}  // namespace

std::vector<const OptionDef*> EngineOptionTable() {
    std::vector<const OptionDef*> table;
    for (const BackendPlugin& plugin : BackendPlugins()) table.push_back(&plugin.option);
    for (const EngineRow& row : EngineRows()) table.push_back(&row.def);
    for (const BackendPlugin& plugin : BackendPlugins()) {
        for (const OptionDef& setting : plugin.settings) table.push_back(&setting);
    }
    return table;
}

EngineOptionReader::EngineOptionReader() : seen_(std::make_unique<Seen>()) {
    seen_->plugins = FreshPlugins();
}

EngineOptionReader::~EngineOptionReader() = default;

void EngineOptionReader::Take(const OptionDef& option, const std::string& value,
                              std::string* error) {
    for (const EngineRow& row : EngineRows()) {
        if (&row.def == &option) {
            row.take(row.def, value, seen_.get(), error);
            return;
        }
    }
    for (PluginChoice& choice : seen_->plugins) {
        if (&choice.plugin->option == &option) {
            ChooseBackend(option.name, PortBackendKind::kPlugin, seen_.get(), error);
            return;
        }
        for (const OptionDef& setting : choice.plugin->settings) {
            if (&setting != &option || !choice.settings) continue;
            choice.settings->Set(option.name, value, error);
            if (choice.settingGiven.empty()) choice.settingGiven = option.name;
            return;
        }
    }
}

// The chosen plug-in's settings go with the options; a setting of one not chosen is an error,
// and so is a setting of the trace without a trace. --help and --version are answered
// whatever else is wrong.
EngineOptions EngineOptionReader::Finish(std::string* error) const {
    EngineOptions o = seen_->options;
    const bool check = !o.help && !o.version;
    for (const PluginChoice& choice : seen_->plugins) {
        const bool chosen =
            o.backend == PortBackendKind::kPlugin && o.plugin == choice.plugin->option.name;
        if (chosen) {
            o.pluginSettings = choice.settings;
        } else if (!choice.settingGiven.empty() && check && error->empty()) {
            *error = choice.settingGiven + " is a setting of " + choice.plugin->option.name +
                     ": it needs " + choice.plugin->option.name;
        }
    }
    for (int n = 0; n < 2 && check && error->empty(); ++n) {
        if (o.lpt[n].given && o.backend == PortBackendKind::kPlugin) {
            *error = "--lpt" + std::to_string(n + 1) + " names a real port, which " + o.plugin +
                     " does not reach";
        }
    }
    if (seen_->traceClock && o.traceFile.empty() && check && error->empty()) {
        *error = "--trace-clock is a setting of the line trace: it needs --trace FILE";
    }
    if (check && error->empty()) *error = CheckPublishOptions(o.publish);
    return o;
}

ParsedOptions ParseEngineOptions(const std::vector<std::string>& args, bool stopAtFirstOperand) {
    ParsedOptions parsed;
    const std::vector<const OptionDef*> table = EngineOptionTable();
    const SplitLine line = SplitCommandLine(args, table, stopAtFirstOperand);
    EngineOptionReader reader;
    for (const OptionToken& token : line.tokens) {
        if (token.def == nullptr) {
            parsed.rest.push_back(token.text);
            continue;
        }
        reader.Take(*token.def, token.value, &parsed.error);
        if (!parsed.error.empty()) return parsed;
    }
    if (!line.error.empty()) {
        parsed.error = line.error;
        return parsed;
    }
    if (stopAtFirstOperand) {
        parsed.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(line.stoppedAt), args.end());
    }
    parsed.options = reader.Finish(&parsed.error);
    return parsed;
}

std::string EngineOptionsHelp(unsigned program) {
    return OptionHelp(EngineOptionTable(), program);
}

const char* EngineVersion() {
    return PINWORK_VERSION;
}

bool ApplyEngineOptions(const EngineOptions& options, std::string* error) {
    SetVerbose(options.verbose);
    switch (options.backend) {
    case PortBackendKind::kPlugin:
        if (!options.pluginSettings) {
            *error = "no backend " + options.plugin + " in this program";
            return false;
        }
        if (!options.pluginSettings->Install(error)) {
            return false;
        }
        break;
    case PortBackendKind::kPpdev:
    case PortBackendKind::kDirect:
        InstallMachinePorts(options.backend, options.lpt);
        break;
    }

    // The trace lives as long as the ports it wraps, or until the run is finished.
    std::shared_ptr<VcdTrace>& trace = RunTrace();
    trace.reset();
    SetPortDecorator(nullptr);
    if (!options.traceFile.empty()) {
        std::string why;
        trace = OpenVcdTrace(options.traceFile, &why,
                             options.traceWallClock ? TraceClock::kWall : TraceClock::kAccess);
        if (!trace) {
            *error = why;  // names the file and the reason
            return false;
        }
        SetPortDecorator([](std::unique_ptr<PortBackend> inner) {
            return TracePort(std::move(inner), RunTrace());
        });
    }
    if (options.verbose >= 2) {
        AddPortDecorator([](std::unique_ptr<PortBackend> inner) -> std::unique_ptr<PortBackend> {
            return std::make_unique<AccessNotes>(std::move(inner));
        });
    }
    if (!options.publish.url.empty() && !StartRunPublisher(options.publish, error)) {
        return false;
    }
    return true;
}

void FlushLineTrace() {
    if (RunTrace()) {
        FlushVcdTrace(*RunTrace());
    }
}

std::string LineTraceFault() {
    return RunTrace() ? VcdTraceFault(*RunTrace()) : std::string();
}

bool FinishEngine(std::string* error) {
    ClosePort();
    SetPortDecorator(nullptr);
    std::string undelivered;
    const bool published = EndRunPublisher(&undelivered);
    std::shared_ptr<VcdTrace>& trace = RunTrace();
    const std::string fault = trace ? EndVcdTrace(*trace) : std::string();
    trace.reset();
    if (fault.empty() && published) {
        return true;
    }
    *error = !fault.empty() && !published ? fault + "; " + undelivered
                                          : (fault.empty() ? undelivered : fault);
    return false;
}
