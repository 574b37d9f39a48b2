/*
 * Turns the command line into EngineOptions and then puts them into effect. Parsing collects
 * values and the first error without touching ports or files; checks that span several options
 * wait until all arguments are read, because options may come in any order. ApplyEngineOptions()
 * then installs the port backend, the line trace and the publisher, and FinishEngine() takes the
 * trace and publisher down. The trace is shared through RunTrace(), so the port decorator, the
 * flush and the fault query all see the same one.
 */
#include "platform/core/engine_options.h"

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
    // Points into the list from BackendPlugins(), which must outlive the parse.
    const BackendPlugin* plugin;
    // Null for a plug-in that offers no settings; TakePluginSetting() skips such a plug-in.
    std::shared_ptr<BackendSettings> settings;
    std::string settingGiven;  // the first of its settings given, e.g. "--bench-adc"
};

// What one parse has seen so far, for the checks across options.
struct Seen {
    std::vector<PluginChoice> plugins;
    std::string backendOption;  // the option that chose the backend, e.g. "--direct-io"
    bool traceClock = false;    // --trace-clock given
};

// A second, different backend option is refused: taking the last one would let a command line
// meant for the bench reach the machine's real ports.
void ChooseBackend(const std::string& option, PortBackendKind kind, EngineOptions* o, Seen* seen,
                   std::string* error) {
    // Repeating the same option is accepted; only a different one is refused, and the first choice
    // then stays in place.
    if (!seen->backendOption.empty() && seen->backendOption != option) {
        *error = seen->backendOption + " and " + option +
                 " both choose the port backend: give only one";
        return;
    }
    seen->backendOption = option;
    o->backend = kind;
    if (kind == PortBackendKind::kPlugin) o->plugin = option;
}

// Asks each plug-in for its settings object at the start of a parse, so values are collected there
// before it is known which plug-in will be chosen.
std::vector<PluginChoice> FreshPlugins() {
    std::vector<PluginChoice> plugins;
    for (const BackendPlugin& plugin : BackendPlugins()) {
        plugins.push_back({&plugin, plugin.newSettings ? plugin.newSettings() : nullptr, {}});
    }
    return plugins;
}

// A setting of a plug-in at args[*i]; true when one took it.
bool TakePluginSetting(const std::vector<std::string>& args, std::size_t* i,
                       std::vector<PluginChoice>* plugins, std::string* error) {
    for (PluginChoice& choice : *plugins) {
        // Only the name is kept for messages: "--bench-adc=3" gives "--bench-adc". It is read
        // before Take(), which may move the index on to a separate value.
        const std::string setting = args[*i].substr(0, args[*i].find('='));
        if (choice.settings && choice.settings->Take(args, i, error)) {
            if (choice.settingGiven.empty()) choice.settingGiven = setting;
            return true;
        }
    }
    return false;
}

// Takes one engine option at args[*i]; returns false if it is none. A bad value of an engine
// option is put into `error`.
bool TakeOption(const std::vector<std::string>& args, std::size_t* i, EngineOptions* o,
                Seen* seen, std::string* error) {
    // A reference to the option itself, so it still names the option after TakeValue() has moved
    // the index.
    const std::string& arg = args[*i];
    std::string value;
    if (arg == "--help" || arg == "-h") {
        o->help = true;
    } else if (arg == "--version" || arg == "-V") {
        o->version = true;
    } else if (arg == "--verbose") {
        o->verbose = true;
    } else if (arg == "--direct-io") {
        ChooseBackend(arg, PortBackendKind::kDirect, o, seen, error);
    } else if (arg == "--bus-view") {
        o->busView = true;
    } else if (IsOption(arg, "--trace")) {
        if (!TakeValue(args, i, "--trace", &value)) *error = "option --trace needs a value";
        else if (value.empty()) *error = "--trace needs a file name";
        else o->traceFile = value;
    } else if (IsOption(arg, "--trace-clock")) {
        // Noted separately because "--trace-clock access" leaves the options at their default, and
        // Finish() could not otherwise tell that it was given.
        seen->traceClock = true;
        if (!TakeValue(args, i, "--trace-clock", &value))
            *error = "option --trace-clock needs a value";
        else if (value == "access" || value == "wall") o->traceWallClock = value == "wall";
        else *error = "--trace-clock: " + Quoted(value) + " is none of access, wall";
    } else if (TakePublishOption(args, i, &o->publish, error)) {
    } else {
        // Plug-ins are asked only after the engine's own options, so an engine option wins over a
        // plug-in option of the same name.
        for (const PluginChoice& choice : seen->plugins) {
            if (arg == choice.plugin->option) {
                ChooseBackend(arg, PortBackendKind::kPlugin, o, seen, error);
                return true;
            }
        }
        // False here means that nobody claimed the argument; the caller decides whether it is an
        // operand or an unknown option.
        return TakePluginSetting(args, i, &seen->plugins, error);
    }
    return true;
}

// The chosen plug-in's settings go with the options; a setting of one not chosen is an error,
// and so is a setting of the trace without a trace.
void Finish(const Seen& seen, ParsedOptions* parsed) {
    EngineOptions& o = parsed->options;
    // With --help or --version the checks across options are skipped, so the text can be shown
    // even beside an incomplete combination.
    const bool check = !o.help && !o.version && parsed->error.empty();
    for (const PluginChoice& choice : seen.plugins) {
        const bool chosen =
            o.backend == PortBackendKind::kPlugin && o.plugin == choice.plugin->option;
        if (chosen) {
            // Handed over even when the checks are skipped; ApplyEngineOptions() refuses a plug-in
            // backend without settings.
            o.pluginSettings = choice.settings;
        } else if (!choice.settingGiven.empty() && check && parsed->error.empty()) {
            parsed->error = choice.settingGiven + " is a setting of " + choice.plugin->option +
                            ": it needs " + choice.plugin->option;
        }
    }
    if (seen.traceClock && o.traceFile.empty() && check && parsed->error.empty()) {
        parsed->error = "--trace-clock is a setting of the line trace: it needs --trace FILE";
    }
    // Runs last and only without an earlier error, so the first problem found is the one reported.
    if (check && parsed->error.empty()) parsed->error = CheckPublishOptions(o.publish);
}

// The line trace of the run, from --trace.
std::shared_ptr<VcdTrace>& RunTrace() {
    // Returned by reference so that ApplyEngineOptions() can set the trace and FinishEngine() can
    // clear it for all users at once.
    static std::shared_ptr<VcdTrace> trace;
    return trace;
}

}  // namespace

// Stops at the first bad argument and returns with error set, in which case Finish() has not run
// and the options are incomplete. Otherwise rest holds the operands in their order.
ParsedOptions ParseEngineOptions(const std::vector<std::string>& args, bool stopAtFirstOperand) {
    ParsedOptions parsed;
    Seen seen;
    seen.plugins = FreshPlugins();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (TakeOption(args, &i, &parsed.options, &seen, &parsed.error)) {
            if (!parsed.error.empty()) {
                return parsed;
            }
            continue;
        }
        // Tested before the unknown-option check: in this mode any argument nobody took, even one
        // starting with a dash, goes into rest with all that follow it. Finish() still runs after
        // the break.
        if (stopAtFirstOperand) {
            parsed.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        // An empty argument counts as an operand, while a lone "-" is refused as an unknown
        // option.
        if (!args[i].empty() && args[i][0] == '-') {
            parsed.error = "unknown option " + Quoted(args[i]);
            return parsed;
        }
        parsed.rest.push_back(args[i]);
    }
    Finish(seen, &parsed);
    return parsed;
}

std::string EngineOptionsHelp() {
    std::string text = "Port and engine options:\n";
    for (const BackendPlugin& plugin : BackendPlugins()) {
        text += plugin.optionHelp;
    }
    text += MachinePortsHelp();
    text +=
        "  --trace FILE             write every line change of the port to FILE as a\n"
        "                           Value Change Dump (GTKWave, PulseView, sigrok-cli)\n"
        "  --trace-clock access|wall   time in the trace: one port access per microsecond\n"
        "                           (default), or the time since the start of the run\n"
        "  --verbose                say each step of opening the port and loading the\n"
        "                           panels on stderr\n"
        "  --help, --version        show this text or the version, and exit (also -h, -V)\n";
    text += PublishOptionsHelp();
    for (const BackendPlugin& plugin : BackendPlugins()) {
        text += plugin.settingsHelp;
    }
    return text;
}

const char* EngineWindowOptionsHelp() {
    return "Windows:\n"
           "  --bus-view               open the bus view at start: the port's lines as a logic\n"
           "                           analyzer shows them, the converters' words decoded, and\n"
           "                           a chart of the ADC and DAC volts. Ctrl+L opens it from\n"
           "                           any window of the program at any time\n";
}

const char* EngineVersion() {
    return PINWORK_VERSION;
}

// Works in a fixed order: verbosity, backend, trace, publisher. A false return leaves the earlier
// steps in place, and error is written unchecked, so it must not be null.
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
        InstallMachinePorts(options.backend);
        break;
    }

    // The trace lives as long as the ports it wraps, or until the run is finished.
    std::shared_ptr<VcdTrace>& trace = RunTrace();
    // Drops the trace of an earlier call first, so that a run without --trace does not keep using
    // it.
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
        // Looks the trace up each time a port is wrapped instead of capturing it, so ports opened
        // one after another write into the current trace.
        SetPortDecorator([](std::unique_ptr<PortBackend> inner) {
            return TracePort(std::move(inner), RunTrace());
        });
    }
    // Started last, so a trace file that cannot be opened ends the start-up before any publishing
    // begins.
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

// An empty string means no fault, and also that there is no trace.
std::string LineTraceFault() {
    return RunTrace() ? VcdTraceFault(*RunTrace()) : std::string();
}

bool FinishEngine(std::string* error) {
    // The port is closed before the trace is ended, so that accesses made while closing can still
    // reach it.
    ClosePort();
    SetPortDecorator(nullptr);
    std::string undelivered;
    // The publisher and the trace are both ended before either result is looked at, so a failure
    // in one does not leave the other open.
    const bool published = EndRunPublisher(&undelivered);
    std::shared_ptr<VcdTrace>& trace = RunTrace();
    const std::string fault = trace ? EndVcdTrace(*trace) : std::string();
    trace.reset();
    if (fault.empty() && published) {
        return true;
    }
    *error = !fault.empty() && !published ? fault + "; " + undelivered
                                          : (fault.empty() ? undelivered : fault);
    // Reached when either failed; if both did, error holds the trace's fault, then "; " and the
    // publisher's message.
    return false;
}
