#include "platform/ui/chooser_widget.h"

PwChooser::PwChooser(QWidget* parent) : QComboBox(parent), ui::UiControl(this) {
    // activated comes only from the operator (list, keyboard, wheel), never from
    // setCurrentIndex.
    connect(this, &QComboBox::activated, this, &PwChooser::chosen);
}

void PwChooser::setValue(int value) {
    value_ = value;
    setCurrentIndex(value >= 0 && value < count() ? value : -1);
}

void PwChooser::chosen(int index) {
    // Choosing the item that is shown already counts as a choice too: after a port was
    // refused (busy, no access), the operator fixes the cause and chooses the same port again.
    value_ = index;
    operatorChanged();
}

bool PwChooser::operatorEntry(const ui::CtrlValue& value) {
    const int index = std::get<int>(value);
    if (!isEnabled() || index < 0 || index >= count()) {
        return false;
    }
    setCurrentIndex(index);
    emit activated(index);
    return true;
}
