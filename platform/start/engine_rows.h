// The engine's option rows, for the reader (engine_options.cpp): what one parse has seen so
// far, and each row of the engine's own options with what taking it does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/start/engine_options.h"

// The plug-in backends as one command line sets them.
struct PluginChoice {
    const BackendPlugin* plugin;
    std::shared_ptr<BackendSettings> settings;
    std::string settingGiven;  // the first of its settings given, e.g. "--bench-adc"
};

// What one parse has seen so far, for the checks across options.
struct EngineOptionReader::Seen {
    EngineOptions options;
    std::vector<PluginChoice> plugins;
    std::string backendOption;  // the option that chose the backend, e.g. "--direct-io"
    bool traceClock = false;    // --trace-clock given
};

using Seen = EngineOptionReader::Seen;

// A second, different backend option is refused: taking the last one would let a command line
// meant for the bench reach the machine's real ports.
void ChooseBackend(const std::string& option, PortBackendKind kind, Seen* seen,
                   std::string* error);

// One engine option: its row and what taking it does. `value` is "" for a flag.
struct EngineRow {
    OptionDef def;
    void (*take)(const OptionDef& def, const std::string& value, Seen* seen, std::string* error);
};

// The engine's own options. The plug-ins' options come first in the help, their settings
// after these (EngineOptionTable).
const std::vector<EngineRow>& EngineRows();
