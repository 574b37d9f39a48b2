// A two-position switch with an int value. It holds any int the program sets and shows "on" for
// every non-zero value; the operator toggles it between 0 and 1 (click or space bar).
// Optional labels either side name the two positions ("Register mode" / "Converter mode"), with
// the button text as a caption before them; otherwise the button text is shown to the right.
// An '&' in the text gives the switch its mnemonic. Assistive technology sees a check box
// whose value is the active position's label, or "on" / "off".
#pragma once

#include <QAbstractButton>

#include "platform/ui/controls/ui_control.h"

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

    // What the switch says it is set to: its active position's label ("Register mode"), or
    // "on" / "off".
    QString positionText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    ui::ValueType valueType() const override { return ui::ValueType::kInt; }
    ui::CtrlValue heldValue() const override { return value_; }
    void setHeldValue(const ui::CtrlValue& value) override { setValue(std::get<int>(value)); }
    bool operatorEntry(const ui::CtrlValue& value) override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QString rightText() const { return onText_.isEmpty() ? text() : onText_; }
    // With position labels, the button text is a caption to their left ("Mode").
    QString caption() const { return onText_.isEmpty() ? QString() : text(); }
    int labelWidth(const QString& label) const;

    int value_ = 0;
    QString offText_;
    QString onText_;
};
