// The registry of the program's tool windows.
#include "platform/ui/tool_windows.h"

#include <utility>

namespace ui {

namespace {

// Filled by static registrations, which may run before any other static of this library.
std::vector<ToolWindow>& Registry() {
    static std::vector<ToolWindow> windows;
    return windows;
}

}  // namespace

ToolWindowRegistration::ToolWindowRegistration(std::string option, ToolWindowSetUp setUp) {
    Registry().push_back({std::move(option), setUp});
}

const std::vector<ToolWindow>& ToolWindows() {
    return Registry();
}

void SetUpToolWindows(const std::function<bool(const std::string& option)>& given) {
    for (const ToolWindow& window : Registry()) window.setUp(given(window.option));
}

}  // namespace ui
