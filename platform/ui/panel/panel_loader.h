// Panel files: Qt Designer XML whose top-level widget is the file's one panel, resource 1.
// Every control carries the int property `controlId` and may carry the string property
// `callback`; the top-level widget may carry `panelCallback`. Callback names are bound here,
// against the program's fixed registry, and nowhere else.
#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/ui.h"
#include "platform/ui/controls/ui_control.h"

class QWidget;

namespace ui {

struct LoadedControl {
    int id;
    UiControl* control;
    CtrlCallbackPtr callback;   // null: the control has none
};

struct LoadedPanel {
    std::unique_ptr<QWidget> root;
    PanelCallbackPtr callback = nullptr;
    std::vector<LoadedControl> controls;   // by control number
};

// Finds `fileName` (a name without a directory is looked for in `searchDirs`, in order; one
// with a directory is opened as given), reads it and builds resource `resource`. On failure
// returns false with `where` naming the file (its path if it was found) and `fault` the reason,
// in one line.
bool LoadPanelFile(const QString& fileName, int resource, const QStringList& searchDirs,
                   LoadedPanel* panel, QString* where, QString* fault);

// Whether the room a loaded panel needs fits the 8192 x 8192 pixels a panel may take; false
// with the fault in one line. Measuring it lays out every text of the panel in its fonts, so
// it is done when the panel is first shown (DisplayPanel), not when it is loaded: a panel
// loaded at start and shown later costs the start nothing.
bool PanelFitsAScreen(QWidget* root, QString* fault);

}  // namespace ui
