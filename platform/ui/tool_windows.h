// The program's tool windows: windows of a wing outside the panel toolkit (the bus view) that
// the panel program's start-up sets up once the application object exists. A wing registers
// one from an object linked into the program, as a plug-in backend registers its window, so
// that the toolkit knows nothing of it:
//
//     const ui::ToolWindowRegistration kBusView("--bus-view", SetUpBusView);
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

// Sets a tool window up: its keys, what it watches, and, with `shownAtStart`, the window shown.
using ToolWindowSetUp = void (*)(bool shownAtStart);

struct ToolWindow {
    std::string option;  // the engine option that shows it at start ("--bus-view")
    ToolWindowSetUp setUp = nullptr;
};

// Registers a tool window for the life of the process (a static object of the wing).
class ToolWindowRegistration {
public:
    ToolWindowRegistration(std::string option, ToolWindowSetUp setUp);
};

// The tool windows registered, in the order their registrations ran.
const std::vector<ToolWindow>& ToolWindows();

// Sets up each registered tool window (the start-up does it once), shown at start where
// `given(option)` says that its option was on the command line.
void SetUpToolWindows(const std::function<bool(const std::string& option)>& given);

}  // namespace ui
