// Finding a built panel's controls by their numbers and binding the callbacks they name.
#pragma once

#include <QString>

class QWidget;

namespace ui {
struct LoadedPanel;

// Fills panel->controls and panel->callback from the properties of `root` and its widgets.
// False, with the fault, for a control number given twice or not an integer, a control
// number on a widget that is no control, a control whose settings it cannot work with, or a
// callback name that is not in the program's registry (RegisterCallbacks; any name while
// none is registered), or is of the other form.
bool BindPanel(QWidget* root, LoadedPanel* panel, QString* fault);

}  // namespace ui
