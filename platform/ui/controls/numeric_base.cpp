#include "platform/ui/controls/numeric_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

NumericBase::NumericBase(QWidget* parent) : QAbstractSpinBox(parent), ui::UiControl(this) {
    // The base class interprets no text for a type it does not know: the entry is read here,
    // once, when the operator presses Enter or leaves the field.
    // The subclass shows the first text: its format is not there yet.
    connect(this, &QAbstractSpinBox::editingFinished, this, &NumericBase::editingDone);
}

void NumericBase::setSuffix(const QString& suffix) {
    suffix_ = suffix;
    refreshText();
    updateGeometry();
}

void NumericBase::setNumber(double number) {
    // The timer sets readings many times a second, mostly to the value they hold already:
    // the text is formatted, shown and announced only when the number changes.
    if (std::memcmp(&number, &number_, sizeof number) == 0) {
        return;
    }
    number_ = number;
    refreshText();
}

void NumericBase::setMinimumNumber(double min) {
    min_ = min;
    max_ = std::max(max_, min_);
    updateGeometry();
}

void NumericBase::setMaximumNumber(double max) {
    max_ = max;
    min_ = std::min(min_, max_);
    updateGeometry();
}

void NumericBase::refreshText() {
    const QString before = lineEdit()->text();
    const QString now = shown(number_);
    lineEdit()->setText(now);
    layoutText();
    update();
    // Assistive technology reads the control's text and its number, and hears of a change of
    // both: the text field tells the new text in the spin box's name, the number is told here.
    if (before != now) {
        QAccessibleValueChangeEvent value(this, number_);
        QAccessible::updateAccessibility(&value);
    }
}

bool NumericBase::accessibleTextEntry(const QString& text) {
    double value = 0;
    if (takesEntries() && parseNumber(body(text), &value) && enterNumber(value)) {
        return true;
    }
    refreshText();
    return false;
}

void NumericBase::resizeEvent(QResizeEvent* event) {
    QAbstractSpinBox::resizeEvent(event);
    layoutText();
}

bool NumericBase::enterNumber(double entered) {
    double number = shownNumber(entered);
    if (number == 0) {
        number = 0;  // no "-0.000" from a small negative entry
    }
    if (!isEnabled() || isReadOnly() || number < min_ || number > max_) {
        return false;
    }
    if (number == number_) {
        refreshText();
        return true;
    }
    number_ = number;
    refreshText();
    operatorChanged();
    return true;
}

void NumericBase::stepBy(int steps) {
    if (isReadOnly()) {
        return;
    }
    // Steps are counted in whole units of the step size from the nearest step to the held
    // value: adding 0.1 ten times to 0 gives 0.9999999999999999, ten steps of 0.1 give 1.
    const double step = stepSize();
    const double units = std::round(number_ / step) + steps;
    enterNumber(std::clamp(units * step, min_, max_));
    selectAll();
}

QAbstractSpinBox::StepEnabled NumericBase::stepEnabled() const {
    if (isReadOnly() || !isEnabled()) {
        return StepNone;
    }
    StepEnabled enabled = StepNone;
    if (number_ < max_) {
        enabled |= StepUpEnabled;
    }
    if (number_ > min_) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

QString NumericBase::body(const QString& text) const {
    QString b = text;
    if (!suffix_.isEmpty() && b.endsWith(suffix_)) {
        b.chop(suffix_.size());
    }
    return b.trimmed();
}

QValidator::State NumericBase::validate(QString& input, int& /*pos*/) const {
    if (!specialValueText().isEmpty() && input == specialValueText()) {
        return QValidator::Acceptable;
    }
    const QString b = body(input);
    double value = 0;
    if (parseNumber(b, &value)) {
        value = shownNumber(value);
        return (value >= min_ && value <= max_) ? QValidator::Acceptable
                                                : QValidator::Intermediate;
    }
    return isPartialNumber(b) ? QValidator::Intermediate : QValidator::Invalid;
}

void NumericBase::fixup(QString& input) const { input = shown(number_); }

void NumericBase::editingDone() {
    const QString text = lineEdit()->text();
    if (text == shown(number_)) {
        return;  // nothing typed: the held value stands, however it is rounded for display
    }
    double value = 0;
    if (!parseNumber(body(text), &value) || !enterNumber(value)) {
        refreshText();
    }
}

QSize NumericBase::sizeHint() const {
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    int w = 0;
    // One digit of slack beyond the widest text: right-aligned text must not touch the frame.
    for (const QString& text : {shown(min_), shown(max_), formatNumber(min_) + suffix_}) {
        w = std::max(w, fm.horizontalAdvance(text + QLatin1String("0 ")));
    }
    // The line edit's own margins (2 pixels each side) and room for the cursor.
    const QMargins margins = lineEdit()->textMargins();
    w += margins.left() + margins.right() + 2 * 2 + 2;
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    const QSize content(w, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, content, this);
}
