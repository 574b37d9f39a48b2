/*
 * Holds two process-wide registries, plug-ins in registration order and window openers keyed by
 * option name; start-up registration fills them, and option parsing and the panel program read
 * them.
 */
#include "platform/start/backend_plugin.h"

#include <map>

namespace {

// Function-local, so that registration objects of other files may run first at start-up.
std::vector<BackendPlugin>& Plugins() {
    static std::vector<BackendPlugin> plugins;
    return plugins;
}

std::map<std::string, std::function<void()>>& Windows() {
    static std::map<std::string, std::function<void()>> windows;
    return windows;
}

}  // namespace

void RegisterBackendPlugin(BackendPlugin plugin) {
    Plugins().push_back(std::move(plugin));
}

const std::vector<BackendPlugin>& BackendPlugins() {
    return Plugins();
}

void RegisterBackendWindow(const std::string& option, std::function<void()> open) {
    // A second opener for the same option replaces the first, whereas plug-ins are appended
    // unchecked.
    Windows()[option] = std::move(open);
}

void OpenBackendWindow(const std::string& option) {
    const auto it = Windows().find(option);
    if (it != Windows().end() && it->second) {
        it->second();
    }
}
