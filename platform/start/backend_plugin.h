// The seam for port backends that live outside the engine, such as the simulated bench.
//
// Such a backend is chosen by one option of its own (--bench), brings its own settings
// (named after that option: --bench-...) and, when chosen, installs its port factory and its
// physical-memory source through port_backend.h and memory.h, exactly where the built-in
// backends install theirs. It registers itself at start-up, before the command line is read,
// with a BackendRegistration object linked into each program that offers it; the engine
// knows no plug-in by name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/option_table.h"

// The settings of one plug-in backend, as one command line gives them.
class BackendSettings {
public:
    virtual ~BackendSettings() = default;
    // Takes the value of one of the backend's settings: `option` is the name of one of the
    // rows in BackendPlugin::settings, `value` its value ("" for a flag). A bad value is
    // taken, with the reason in *error.
    virtual void Set(const std::string& option, const std::string& value, std::string* error) = 0;
    // Installs the backend as these settings describe it. False, with the reason in *error,
    // when it cannot be set up.
    virtual bool Install(std::string* error) const = 0;
};

struct BackendPlugin {
    OptionDef option;                 // chooses the backend, e.g. --bench (a flag)
    std::vector<OptionDef> settings;  // its settings (--bench-...), listed after the engine's
    // Settings at their defaults, for one command line.
    std::function<std::unique_ptr<BackendSettings>()> newSettings;
};

void RegisterBackendPlugin(BackendPlugin plugin);
// The registered plug-ins, in the order they registered.
const std::vector<BackendPlugin>& BackendPlugins();

// A window of a plug-in backend (the bench's), which the panel program opens beside its own
// panels once its application object exists, when that backend is chosen.
void RegisterBackendWindow(const std::string& option, std::function<void()> open);
// Opens the window registered for `option`, if there is one.
void OpenBackendWindow(const std::string& option);

// Registers a plug-in (and its window, where given) when the program starts.
class BackendRegistration {
public:
    explicit BackendRegistration(BackendPlugin plugin) { RegisterBackendPlugin(std::move(plugin)); }
    BackendRegistration(const std::string& option, std::function<void()> openWindow) {
        RegisterBackendWindow(option, std::move(openWindow));
    }
};
