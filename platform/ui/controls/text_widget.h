// A text line the program writes (attribute ATTR_TEXT): a label with a control number, for a
// note such as where the port addresses came from. It has no value and takes no input.
#pragma once

#include <QLabel>

#include "platform/ui/controls/ui_control.h"

class PwText : public QLabel, public ui::UiControl {
    Q_OBJECT

public:
    explicit PwText(QWidget* parent = nullptr);

    ui::ValueType valueType() const override { return ui::ValueType::kNone; }
    int setCtrlText(int attribute, const QString& text) override;
    int getCtrlText(int attribute, QString* text) const override;
};
