// A chooser (ring): an int value that is the index of the chosen item, -1 for none. The program
// may set any int, also one that names no item (3, -1): it is held and read back as set, and
// the chooser then shows no item. The operator's confirmed choice is a value change: Return on
// the closed chooser, Return, Space or a click on an item of the open list. Moving through the
// items (arrow keys, Home, End, a typed letter) only shows them; the wheel does nothing.
#pragma once

#include <QComboBox>

#include "platform/ui/controls/ui_control.h"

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void chosen(int index);
    void browseTo(int index);
    int itemStartingWith(const QString& text) const;

    int value_ = -1;
};
