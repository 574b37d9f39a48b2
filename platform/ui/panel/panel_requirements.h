// A built panel checked against what the program needs of its file (the table handed over by
// RegisterPanelNeeds), and every numeric of any panel against its own range.
#pragma once

#include <QString>

#include "platform/ui.h"

class QWidget;

namespace ui {
struct LoadedPanel;

// The entry of the registered needs table for `fileName` (its directory left off); null if
// there is none, or no table is registered.
const PanelNeeds* NeedsOfFile(const QString& fileName);

// False, with the fault in one line, when a numeric's value lies outside its range or a real
// numeric's range reaches past what its field can show; or, where `needs` is given, when a
// control, callback, property or state of `needs` is missing or wrong, or a control carries a
// callback that the program binds to another control.
bool CheckPanelNeeds(QWidget* root, const LoadedPanel& panel, const PanelNeeds* needs,
                     QString* fault);

}  // namespace ui
