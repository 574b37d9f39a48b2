/*
 * Turns the number of a numeric field into text and back, for whole numbers in a chosen base and
 * for reals with fixed decimals. Both classes supply formatting, parsing and partial-input rules
 * on top of NumericBase, and pass operator entries to enterNumber. For whole numbers the type name
 * decides the value type and the limits. The setters for base, digits and decimals store what they
 * are given, and configError reports settings the field cannot work with.
 */
#include "platform/ui/numeric_widgets.h"

#include <cmath>
#include <limits>

#include <QRegularExpression>

#include "platform/ui.h"

namespace {
constexpr int kMaxDigits = kMaxNumericDigits;
constexpr int kMaxDecimals = kMaxNumericDecimals;

bool IsUInt8(const QString& name) { return name == QLatin1String("uint8"); }
}  // namespace

// --- PwNumeric ---

PwNumeric::PwNumeric(QWidget* parent) : NumericBase(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    refreshText();
}

void PwNumeric::setDisplayIntegerBase(int base) {
    base_ = base;
    refreshText();
    // A binary number is far wider than the same one in hexadecimal, so the layout has to ask for
    // the size again.
    updateGeometry();
}

void PwNumeric::setDigits(int digits) {
    digits_ = digits;
    refreshText();
    updateGeometry();
}

ui::ValueType PwNumeric::valueType() const {
    // A name other than "uint8" counts as int here and in the limits below; configError refuses
    // names that are neither.
    return IsUInt8(typeName_) ? ui::ValueType::kUInt8 : ui::ValueType::kInt;
}

ui::CtrlValue PwNumeric::heldValue() const {
    if (IsUInt8(typeName_)) {
        // The number must already lie within 0 to 255, because converting a double outside the
        // target type is undefined. configError checks this for the configured value.
        return static_cast<std::uint8_t>(number());
    }
    return static_cast<int>(number());
}

void PwNumeric::setHeldValue(const ui::CtrlValue& value) {
    // Either integer alternative is accepted, whatever valueType() says. One that is neither makes
    // std::get throw std::bad_variant_access.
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
    return IsUInt8(typeName_) ? 0 : std::numeric_limits<int>::min();
}

double PwNumeric::typeMax() const {
    return IsUInt8(typeName_) ? 255 : std::numeric_limits<int>::max();
}

int PwNumeric::setCtrlAttribute(int attribute, int value) {
    switch (attribute) {
    case ATTR_MAX_VALUE:
        // The current minimum and the type bound the new maximum. For a uint8 field with minimum
        // 10, both 9 and 256 are refused, and the old maximum stays.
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
    // The name is checked first because typeMin and typeMax, used further down, take an unknown
    // name for int.
    if (typeName_ != QLatin1String("int") && !IsUInt8(typeName_)) {
        return QStringLiteral("valueType \"%1\" is neither \"int\" nor \"uint8\"").arg(typeName_);
    }
    if (base_ != 2 && base_ != 8 && base_ != 10 && base_ != 16) {
        return QStringLiteral("displayIntegerBase %1 is not 2, 8, 10 or 16").arg(base_);
    }
    if (digits_ < 0 || digits_ > kMaxDigits) {
        return QStringLiteral("digits %1 is outside 0 to %2").arg(digits_).arg(kMaxDigits);
    }
    // The range is judged apart from the value: a uint8 field with range 0 to 300 is refused even
    // when it holds 5.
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
    // Widened to 64 bits so that negating the smallest int, -2147483648, does not overflow.
    const qlonglong n = static_cast<qlonglong>(number);
    QString digits = QString::number(n < 0 ? -n : n, base_).toUpper();
    // Padding counts digits without the sign and never cuts: with digits_ 4, 255 in base 16
    // becomes "00FF" and -5 in base 10 becomes "-0005".
    if (digits.size() < digits_) {
        digits.prepend(QString(digits_ - digits.size(), QLatin1Char('0')));
    }
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

bool PwNumeric::parseNumber(const QString& body, double* number) const {
    bool ok = false;
    const qlonglong n = body.toLongLong(&ok, base_);
    // Only the type's limits are applied here, not the field's own range. In base 16, "FF" gives
    // 255, while "100" gives 256 and is refused for uint8.
    if (!ok || n < typeMin() || n > typeMax()) {
        return false;
    }
    *number = static_cast<double>(n);
    return true;
}

bool PwNumeric::isPartialNumber(const QString& body) const {
    // A lone minus sign may stand while typing only if the range has negative numbers to complete
    // it.
    return body.isEmpty() || (body == QLatin1String("-") && minimum() < 0);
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
    // The attribute is an int, so the real maximum is rounded down and never overstated: 9.7 reads
    // as 9, and -2.5 as -3.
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
    // The step test is a negated comparison so that NaN, which is not greater than 0, is refused
    // as well.
    if (!std::isfinite(minimum()) || !std::isfinite(maximum()) || !(step_ > 0)) {
        return QStringLiteral("range or singleStep is not a finite positive setting");
    }
    return {};
}

QString PwRealNumeric::formatNumber(double number) const {
    return QString::number(number, 'f', decimals_);
}

bool PwRealNumeric::parseNumber(const QString& body, double* number) const {
    bool ok = false;
    const double v = body.toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        return false;
    }
    *number = v;
    return true;
}

bool PwRealNumeric::isPartialNumber(const QString& body) const {
    // Admits unfinished entries such as "", "-", "." and "-3.", as well as finished plain
    // decimals. An exponent such as "1e" does not match.
    static const QRegularExpression partial(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    return partial.match(body).hasMatch();
}
