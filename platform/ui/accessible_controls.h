// What assistive technology sees of the engine's controls: an LED is a read-only indicator
// with no action, a switch toggles as the operator's own click does, a numeric shows its
// displayed text as its value and takes a new value only where the operator could type one, a
// chooser (any combo box of the program) is named for what it chooses.
#pragma once

namespace ui {

// Registers the controls' accessible interfaces with Qt; once is enough, more is harmless.
void InstallAccessibleControls();

}  // namespace ui
