// An LED indicator: int value, lit for any non-zero value, with an optional label to its right.
// It takes no input from the operator, the keyboard or assistive technology, which sees a
// read-only indicator whose state is on or off.
#pragma once

#include <QColor>
#include <QWidget>

#include "platform/ui/controls/ui_control.h"

class PwLed : public QWidget, public ui::UiControl {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)

public:
    explicit PwLed(QWidget* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);
    bool lit() const { return value_ != 0; }
    QString text() const { return text_; }
    void setText(const QString& text);
    QColor onColor() const { return onColor_; }
    void setOnColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    ui::ValueType valueType() const override { return ui::ValueType::kInt; }
    ui::CtrlValue heldValue() const override { return value_; }
    void setHeldValue(const ui::CtrlValue& value) override { setValue(std::get<int>(value)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int value_ = 0;
    QString text_;
    QColor onColor_{0x2e, 0xcc, 0x40};
};
