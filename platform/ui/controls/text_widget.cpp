#include "platform/ui/controls/text_widget.h"

#include "platform/ui.h"

PwText::PwText(QWidget* parent) : QLabel(parent), ui::UiControl(this) {
    // The program's text is shown as plain text: nothing in it is taken as markup.
    setTextFormat(Qt::PlainText);
}

int PwText::setCtrlText(int attribute, const QString& text) {
    if (attribute != ATTR_TEXT) return UI_ERR_ATTRIBUTE;
    setText(text);
    return UI_OK;
}

int PwText::getCtrlText(int attribute, QString* text) const {
    if (attribute != ATTR_TEXT) return UI_ERR_ATTRIBUTE;
    *text = this->text();
    return UI_OK;
}
