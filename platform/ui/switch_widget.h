// A two-position switch with an int value. It holds any int the program sets and shows "on" for
// every non-zero value; the operator toggles it between 0 and 1 (click or space bar).
// Optional labels either side name the two positions ("Register" / "Converter"); otherwise the
// button text is shown to the right. Assistive technology sees a checkable button.
#pragma once

#include <QAbstractButton>

#include "platform/ui/ui_control.h"

class PwSwitch : public QAbstractButton, public ui::UiControl {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(QString offText READ offText WRITE setOffText)
    Q_PROPERTY(QString onText READ onText WRITE setOnText)

public:
    explicit PwSwitch(QWidget* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);
    QString offText() const { return offText_; }
    void setOffText(const QString& text);
    QString onText() const { return onText_; }
    void setOnText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    ui::ValueType valueType() const override { return ui::ValueType::kInt; }
    ui::CtrlValue heldValue() const override { return value_; }
    void setHeldValue(const ui::CtrlValue& value) override { setValue(std::get<int>(value)); }
    bool operatorEntry(const ui::CtrlValue& value) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QString rightText() const { return onText_.isEmpty() ? text() : onText_; }
    int labelWidth(const QString& label) const;

    int value_ = 0;
    QString offText_;
    QString onText_;
};
