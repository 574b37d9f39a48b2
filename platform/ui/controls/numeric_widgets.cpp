#include "platform/ui/controls/numeric_widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/core/option_values.h"
#include "platform/ui.h"

namespace {
constexpr int kMaxDigits = kMaxNumericDigits;
constexpr int kMaxDecimals = kMaxNumericDecimals;

}  // namespace

// --- PwNumeric ---

PwNumeric::PwNumeric(QWidget* parent) : NumericBase(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    refreshText();
}

void PwNumeric::setDisplayIntegerBase(int base) {
    base_ = base;
    refreshText();
    updateGeometry();
}

void PwNumeric::setDigits(int digits) {
    digits_ = digits;
    refreshText();
    updateGeometry();
}

ui::ValueType PwNumeric::valueType() const {
    return uint8_ ? ui::ValueType::kUInt8 : ui::ValueType::kInt;
}

ui::CtrlValue PwNumeric::heldValue() const {
    if (uint8_) {
        return static_cast<std::uint8_t>(number());
    }
    return static_cast<int>(number());
}

void PwNumeric::setHeldValue(const ui::CtrlValue& value) {
    if (const auto* byte = std::get_if<std::uint8_t>(&value)) {
        setNumber(*byte);
    } else {
        setNumber(std::get<int>(value));
    }
}

bool PwNumeric::operatorEntry(const ui::CtrlValue& value) {
    const double n = std::holds_alternative<std::uint8_t>(value) ? std::get<std::uint8_t>(value)
                                                                 : std::get<int>(value);
    return enterNumber(n);
}

double PwNumeric::typeMin() const {
    return uint8_ ? 0 : std::numeric_limits<int>::min();
}

double PwNumeric::typeMax() const {
    return uint8_ ? 255 : std::numeric_limits<int>::max();
}

int PwNumeric::setCtrlAttribute(int attribute, int value) {
    switch (attribute) {
    case ATTR_MAX_VALUE:
        if (value < minimum() || value > typeMax()) {
            return UI_ERR_ATTRIBUTE;
        }
        setMaximum(value);
        return UI_OK;
    case ATTR_PADDING:
        if (value < 0 || value > kMaxDigits) {
            return UI_ERR_ATTRIBUTE;
        }
        setDigits(value);
        return UI_OK;
    default:
        return NumericBase::setCtrlAttribute(attribute, value);
    }
}

int PwNumeric::getCtrlAttribute(int attribute, int* value) const {
    switch (attribute) {
    case ATTR_MAX_VALUE:
        *value = maximum();
        return UI_OK;
    case ATTR_PADDING:
        *value = digits_;
        return UI_OK;
    default:
        return NumericBase::getCtrlAttribute(attribute, value);
    }
}

QString PwNumeric::configError() const {
    if (typeName_ != QLatin1String("int") && !uint8_) {
        return QStringLiteral("valueType \"%1\" is neither \"int\" nor \"uint8\"").arg(typeName_);
    }
    if (base_ != 2 && base_ != 8 && base_ != 10 && base_ != 16) {
        return QStringLiteral("displayIntegerBase %1 is not 2, 8, 10 or 16").arg(base_);
    }
    if (digits_ < 0 || digits_ > kMaxDigits) {
        return QStringLiteral("digits %1 is outside 0 to %2").arg(digits_).arg(kMaxDigits);
    }
    if (minimumNumber() < typeMin() || maximumNumber() > typeMax()) {
        return QStringLiteral("range %1 to %2 does not fit valueType %3")
            .arg(minimum()).arg(maximum()).arg(typeName_);
    }
    if (number() < typeMin() || number() > typeMax()) {
        return QStringLiteral("value %1 does not fit valueType %2").arg(value()).arg(typeName_);
    }
    return {};
}

QString PwNumeric::formatNumber(double number) const {
    const qlonglong n = static_cast<qlonglong>(number);
    QString digits = QString::number(n < 0 ? -n : n, base_).toUpper();
    if (digits.size() < digits_) {
        digits.prepend(QString(digits_ - digits.size(), QLatin1Char('0')));
    }
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

namespace {

// The largest magnitude a field's value has (that of the lowest int); its own range is checked
// after.
constexpr unsigned long kMaxMagnitude = 2147483648UL;

// A field's text by the one number rule of the program (platform/core/option_values.h).
// A binary field (one digit per line) also takes a byte the way people write it: "0xA5",
// "A5h", "0b10100101" and decimal "165"; digits 0 and 1 alone are read as binary, as shown.
// A field of another base takes that base's digits, after a minus sign for a negative value.
qlonglong ParseFieldNumber(const QString& text, int base, bool* ok) {
    *ok = false;
    const std::string t = text.toStdString();
    unsigned long n = 0;
    if (base == 2) {
        const bool binaryDigits = !t.empty() && t.find_first_not_of("01") == std::string::npos;
        *ok = binaryDigits ? ParseDigits(t, 2, kMaxMagnitude, &n)
                           : ParseNumber(t, true, kMaxMagnitude, &n);
        return static_cast<qlonglong>(n);
    }
    const bool negative = !t.empty() && t[0] == '-';
    *ok = ParseDigits(negative ? t.substr(1) : t, base, kMaxMagnitude, &n);
    return negative ? -static_cast<qlonglong>(n) : static_cast<qlonglong>(n);
}

}  // namespace

bool PwNumeric::parseNumber(const QString& body, double* number) const {
    bool ok = false;
    const qlonglong n = ParseFieldNumber(body, base_, &ok);
    if (!ok || n < typeMin() || n > typeMax()) {
        return false;
    }
    *number = static_cast<double>(n);
    return true;
}

bool PwNumeric::isPartialNumber(const QString& body) const {
    if (base_ == 2) {
        // On the way to "0xA5", "0b101" or "A5h".
        static const QRegularExpression partial(
            QStringLiteral("^(0[xXbB]?[0-9A-Fa-f]*|[0-9A-Fa-f]*)$"));
        return partial.match(body).hasMatch();
    }
    return body.isEmpty() || (body == QLatin1String("-") && minimum() < 0);
}

void PwNumeric::layoutText() {
    if (base_ != 2 || !uint8_) {
        return;
    }
    constexpr int kSlots = 8;
    // The frameless text field inside the spin box keeps a fixed 2-pixel margin of its own.
    constexpr double kEditMargin = 2;
    QLineEdit* edit = lineEdit();
    const double pitch = width() / static_cast<double>(kSlots);
    QFont f = font();
    const double digit = QFontMetricsF(f).horizontalAdvance(QLatin1Char('0'));
    f.setLetterSpacing(QFont::AbsoluteSpacing, pitch - digit);
    edit->setFont(f);
    const int first = std::max<int>(0, kSlots - static_cast<int>(edit->text().size()));
    const double left = pitch * (first + 0.5) - digit / 2 - edit->geometry().x() - kEditMargin;
    const int leftMargin = std::max(0, static_cast<int>(std::lround(left)));
    // The spacing after the last digit runs past the field's edge: a negative right margin
    // keeps the field from scrolling the text to make room for it.
    const double needed = (kSlots - first) * pitch + 2;
    const double room = edit->width() - leftMargin - 2 * kEditMargin;
    const int rightMargin = std::min(0, static_cast<int>(std::floor(room - needed)));
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setTextMargins(leftMargin, 0, rightMargin, 0);
}

// In a binary field Ctrl+0 to Ctrl+7 flip that bit (D0 to D7), an entry like a typed one.
void PwNumeric::keyPressEvent(QKeyEvent* event) {
    const int bit = event->key() - Qt::Key_0;
    if (base_ == 2 && (event->modifiers() & Qt::ControlModifier) && bit >= 0 && bit <= 7 &&
        !isReadOnly()) {
        enterNumber(static_cast<double>(static_cast<qlonglong>(number()) ^ (qlonglong{1} << bit)));
        event->accept();
        return;
    }
    NumericBase::keyPressEvent(event);
}

// --- PwRealNumeric ---

PwRealNumeric::PwRealNumeric(QWidget* parent) : NumericBase(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    refreshText();
}

void PwRealNumeric::setDecimals(int decimals) {
    decimals_ = decimals;
    refreshText();
    updateGeometry();
}

bool PwRealNumeric::operatorEntry(const ui::CtrlValue& value) {
    return enterNumber(std::get<double>(value));
}

int PwRealNumeric::setCtrlAttribute(int attribute, int value) {
    if (attribute == ATTR_MAX_VALUE) {
        if (value < minimum()) {
            return UI_ERR_ATTRIBUTE;
        }
        setMaximum(value);
        return UI_OK;
    }
    return NumericBase::setCtrlAttribute(attribute, value);
}

int PwRealNumeric::getCtrlAttribute(int attribute, int* value) const {
    if (attribute == ATTR_MAX_VALUE) {
        *value = static_cast<int>(std::floor(maximum()));
        return UI_OK;
    }
    return NumericBase::getCtrlAttribute(attribute, value);
}

QString PwRealNumeric::configError() const {
    if (decimals_ < 0 || decimals_ > kMaxDecimals) {
        return QStringLiteral("decimals %1 is outside 0 to %2").arg(decimals_).arg(kMaxDecimals);
    }
    if (!std::isfinite(minimum()) || !std::isfinite(maximum()) || !(step_ > 0)) {
        return QStringLiteral("range or singleStep is not a finite positive setting");
    }
    return {};
}

QString PwRealNumeric::formatNumber(double number) const {
    return QString::number(number, 'f', decimals_);
}

// The decimal text shown, read back: the double nearest to it, as typing that text gives.
double PwRealNumeric::shownNumber(double number) const {
    return formatNumber(number).toDouble();
}

// Volts in decimal notation only, by the program's one rule (no hexadecimal, inf or nan).
bool PwRealNumeric::parseNumber(const QString& body, double* number) const {
    return ParseDecimalVolts(body.toStdString(), number);
}

bool PwRealNumeric::isPartialNumber(const QString& body) const {
    static const QRegularExpression partial(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    return partial.match(body).hasMatch();
}
