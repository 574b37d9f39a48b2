// What assistive technology sees of the engine's controls: an LED is a read-only indicator
// with no action, a switch toggles as the operator's own click does, a numeric shows its
// displayed text as its value and takes a new value only where the operator could type one, a
// chooser (any combo box of the program) is named for what it chooses, a readout label says
// the value it shows.
#pragma once

#include <QString>

class QLabel;

namespace ui {

// Registers the controls' accessible interfaces with Qt; once is enough, more is harmless.
void InstallAccessibleControls();

// Makes `label` a readout: to assistive technology it is named "accessible name: shown text"
// and its text is readable as drawn. Change its text with SetReadoutText, which tells
// assistive technology of the change.
void MakeReadout(QLabel* label);
QString ReadoutName(const QLabel* label);
void SetReadoutText(QLabel* label, const QString& text);

}  // namespace ui
