// Test support for the panel engine: stands in for the operator and for the message box, and
// reaches the widgets behind panels and controls. For tests only; the program never uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QApplication;
class QWidget;

namespace ui_testing {

// The application object of a test process (made on first use, offscreen unless
// QT_QPA_PLATFORM says otherwise).
QApplication& Application();

// Records each pop-up instead of showing a modal message box. Null: the message box again.
using PopupRecorder = std::function<void(const std::string& title, const std::string& message)>;
void SetPopupRecorder(PopupRecorder recorder);

// Where panel files named without a directory are looked for; ResetPanelSearchDirs goes back
// to the executable's directory and the installed data directory.
void SetPanelSearchDirs(const std::vector<std::string>& dirs);
void ResetPanelSearchDirs();

// The operator enters a value the way the control lets a person do it: a numeric within its
// range, a switch to on (any non-zero value) or off, a chooser's item by its index. A change
// sends value changed, then commit. False when the control is missing, dimmed, of another
// value type, or takes no such entry (an indicator, an item that does not exist).
bool OperatorSetValue(int panel, int control, int value);
bool OperatorSetValue(int panel, int control, std::uint8_t value);
bool OperatorSetValue(int panel, int control, double value);
// The operator presses the window's close button. False for an unknown panel.
bool PressCloseButton(int panel);

// The widgets themselves (for grab() and accessibility); null if there is none.
QWidget* PanelWidget(int panel);
QWidget* ControlWidget(int panel, int control);

// A tick of a timer control, delivered as the timer itself does. False if it is no timer.
bool FireTimerTick(int panel, int control);

// Discards every panel and puts the search directories and the pop-up back.
void ResetEngine();

}  // namespace ui_testing
