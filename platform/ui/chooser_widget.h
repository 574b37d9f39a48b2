// A chooser (ring): an int value that is the index of the chosen item, -1 for none. The program
// may set any int, also one that names no item (3, -1): it is held and read back as set, and
// the chooser then shows no item. The operator's choice of another item is a value change.
#pragma once

#include <QComboBox>

#include "platform/ui/ui_control.h"

class PwChooser : public QComboBox, public ui::UiControl {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)

public:
    explicit PwChooser(QWidget* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);

    ui::ValueType valueType() const override { return ui::ValueType::kInt; }
    ui::CtrlValue heldValue() const override { return value_; }
    void setHeldValue(const ui::CtrlValue& value) override { setValue(std::get<int>(value)); }
    bool operatorEntry(const ui::CtrlValue& value) override;
    // The items come after the properties in a panel file: show the held value now.
    void finishLoad() override { setValue(value_); }

private:
    void chosen(int index);

    int value_ = -1;
};
