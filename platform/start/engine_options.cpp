// The engine's start-up options read: the whole table (plug-ins, the engine's rows, the
// plug-ins' settings), one option taken at a time, the checks across options, and the help.
#include "platform/start/engine_options.h"

#include <memory>

#include "platform/start/engine_rows.h"

namespace {

// Builds new settings objects for each reader, so values from one parse do not carry over into
// another. Each choice points into the registry's vector, so registration must be finished by
// then: a later push_back may move the plug-ins and leave these pointers dangling.
std::vector<PluginChoice> FreshPlugins() {
    std::vector<PluginChoice> plugins;
    for (const BackendPlugin& plugin : BackendPlugins()) {
        plugins.push_back({&plugin, plugin.newSettings ? plugin.newSettings() : nullptr, {}});
    }
    return plugins;
}

}  // namespace

// The rows are handed out by address, and Take recognises an option by that address. A caller must
// therefore pass back a row from this table; a copy with the same name matches nothing.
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

// Defined here, where engine_rows.h has completed Seen; unique_ptr cannot delete the incomplete
// type that the header declares.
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
            // Keeps the first setting's name even if Set reported a fault, so that Finish can name
            // it when the plug-in was not chosen.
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
            // Shares ownership, so the settings outlive the reader that filled them.
            o.pluginSettings = choice.settings;
        } else if (!choice.settingGiven.empty() && check && error->empty()) {
            *error = choice.settingGiven + " is a setting of " + choice.plugin->option.name +
                     ": it needs " + choice.plugin->option.name;
        }
    }
    // Index n is the port number less one: a given lpt[1] is reported as --lpt2.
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
    // The tokens are taken before line.error is looked at, so a bad value among them is reported
    // in preference to a fault of the split. Either way the return comes before Finish, and
    // parsed.options keeps its defaults.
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
        // Replaces whatever the loop collected with the original arguments. If the split of
        // {"--bench", "status", "-x"} stopped at 1, rest becomes {"status", "-x"}.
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

