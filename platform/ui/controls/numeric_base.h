// What the integer and the real numeric controls share: a spin box that holds exactly the value
// the program sets, shows it through the subclass's format, and lets the operator type or step
// a value within its range.
//
// The range bounds only what the operator can enter. A value the program sets is held as it is,
// and lowering the maximum leaves the held value alone: the program decides what the value
// means, the control never changes it behind the program's back.
#pragma once

#include <QAbstractSpinBox>

#include "platform/ui/controls/ui_control.h"

class NumericBase : public QAbstractSpinBox, public ui::UiControl {
    Q_OBJECT
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)

public:
    explicit NumericBase(QWidget* parent);

    QString suffix() const { return suffix_; }
    void setSuffix(const QString& suffix);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void finishLoad() override { refreshText(); }

    // For assistive technology: whether the operator can enter a value here, and the entry
    // it makes on the operator's behalf (false when refused).
    bool takesEntries() const { return isEnabled() && !isReadOnly(); }
    bool accessibleEntry(double number) { return enterNumber(number); }
    double accessibleNumber() const { return number_; }
    double accessibleMinimum() const { return min_; }
    double accessibleMaximum() const { return max_; }
    double accessibleStep() const { return stepSize(); }
    // The text field the control draws its text in, and an entry made as text, as if the
    // operator had typed it and pressed Enter: refused (the shown text put back) where it is no
    // number, lies outside the range, or the operator could not type here.
    QLineEdit* accessibleTextField() const { return lineEdit(); }
    bool accessibleTextEntry(const QString& text);

protected:
    StepEnabled stepEnabled() const override;

    // The number as text, without the suffix.
    virtual QString formatNumber(double number) const = 0;
    // Text without the suffix into a number; false if it is none.
    virtual bool parseNumber(const QString& body, double* number) const = 0;
    // Whether text that is no number yet could become one as the operator types on.
    virtual bool isPartialNumber(const QString& body) const = 0;
    virtual double stepSize() const = 0;
    // The number exactly as the control shows it: what the operator's entry becomes, so that
    // the value held is the value displayed.
    virtual double shownNumber(double number) const { return number; }

    // Called whenever the text or the size changes, to place the text in the field.
    virtual void layoutText() {}
    void resizeEvent(QResizeEvent* event) override;

    double number() const { return number_; }
    // The program's value: held and shown, no event.
    void setNumber(double number);
    double minimumNumber() const { return min_; }
    double maximumNumber() const { return max_; }
    void setMinimumNumber(double min);
    void setMaximumNumber(double max);
    // The operator's entry, rounded to what the control shows: refused outside the range;
    // an event when the value changes.
    bool enterNumber(double number);
    void refreshText();

private:
    // specialValueText, where set, stands for the minimum (a reading's failure value, say).
    bool special(double number) const { return !specialValueText().isEmpty() && number == min_; }
    QString shown(double number) const {
        return special(number) ? specialValueText() : formatNumber(number) + suffix_;
    }
    QString body(const QString& text) const;
    void editingDone();

    double number_ = 0;
    double min_ = 0;
    double max_ = 99;
    QString suffix_;
};
