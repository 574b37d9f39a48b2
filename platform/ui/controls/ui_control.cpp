#include "platform/ui/controls/ui_control.h"

#include <QWidget>

#include "platform/ui.h"

namespace ui {

int UiControl::setCtrlAttribute(int attribute, int value) {
    if (attribute == ATTR_DIMMED && dimmable()) {
        self_->setEnabled(value == 0);
        return UI_OK;
    }
    return UI_ERR_ATTRIBUTE;
}

int UiControl::getCtrlAttribute(int attribute, int* value) const {
    if (attribute == ATTR_DIMMED && dimmable()) {
        // The control's own setting, not the state it inherits from a disabled parent.
        *value = self_->testAttribute(Qt::WA_ForceDisabled) ? 1 : 0;
        return UI_OK;
    }
    return UI_ERR_ATTRIBUTE;
}

int UiControl::setCtrlText(int, const QString&) { return UI_ERR_ATTRIBUTE; }
int UiControl::getCtrlText(int, QString*) const { return UI_ERR_ATTRIBUTE; }

void UiControl::operatorChanged() {
    // A copy: the callback of the first event may discard the panel and this control.
    const auto sink = sink_;
    if (sink) {
        sink(EVENT_VAL_CHANGED);
        sink(EVENT_COMMIT);
    }
}

}  // namespace ui
