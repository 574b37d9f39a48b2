// What the built widgets of a panel hold, looked at again after the form builder, and text
// documents that cannot load anything: the second line behind the panel-file check, for a
// way into a widget's text or style sheet that the check of the file did not see.
#pragma once

#include <QString>

class QWidget;

namespace ui {

// Gives every text document of `root` and its children (a label's rich text) a resource
// loader that answers every URL with an empty resource, so that nothing the text names is
// read: no file, no data: URL. Done before anything of the panel is laid out.
void RefuseTextResources(QWidget* root);

// What a widget of `root` holds that a panel file may not give it (a style sheet that loads a
// file, rich text that is not text markup); empty when nothing.
QString PanelTextFault(QWidget* root);

}  // namespace ui
