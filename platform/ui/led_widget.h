// An LED indicator: int value, lit for any non-zero value. It takes no input. It is a
// checkable button to assistive technology (checked = lit) and describes itself "on" or "off",
// so its state can be read without seeing its colour.
#pragma once

#include <QAbstractButton>
#include <QColor>

#include "platform/ui/ui_control.h"

class PwLed : public QAbstractButton, public ui::UiControl {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)

public:
    explicit PwLed(QWidget* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);
    QColor onColor() const { return onColor_; }
    void setOnColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    ui::ValueType valueType() const override { return ui::ValueType::kInt; }
    ui::CtrlValue heldValue() const override { return value_; }
    void setHeldValue(const ui::CtrlValue& value) override { setValue(std::get<int>(value)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;

private:
    int value_ = 0;
    QColor onColor_{0x2e, 0xcc, 0x40};
};
