// The numeric controls. PwNumeric holds an integer, exchanged as int or as unsigned 8-bit
// (property valueType "int" or "uint8"), shown in base 2, 8, 10 or 16 (upper-case digits) and
// padded with leading zeros to `digits`. A base-2 field also takes "0xA5", "A5h", "0b..." and
// decimal entries, and Ctrl+0 to Ctrl+7 flip its bits; an unsigned 8-bit one draws its digits
// in eight equal slots across the field, D7 to D0, to line up with columns laid out under it
// (fewer digits fill the slots on the right). PwRealNumeric holds a double, exchanged
// exactly and shown rounded to `decimals`. Both become indicators with the readOnly property.
#pragma once

#include "platform/ui/controls/numeric_base.h"

// The most digits a PwNumeric pads to and decimals a PwRealNumeric shows.
inline constexpr int kMaxNumericDigits = 32;
inline constexpr int kMaxNumericDecimals = 12;

class PwNumeric : public NumericBase {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int displayIntegerBase READ displayIntegerBase WRITE setDisplayIntegerBase)
    Q_PROPERTY(int digits READ digits WRITE setDigits)
    Q_PROPERTY(QString valueType READ valueTypeName WRITE setValueTypeName)

public:
    explicit PwNumeric(QWidget* parent = nullptr);

    int value() const { return static_cast<int>(number()); }
    void setValue(int value) { setNumber(value); }
    int minimum() const { return static_cast<int>(minimumNumber()); }
    void setMinimum(int min) { setMinimumNumber(min); }
    int maximum() const { return static_cast<int>(maximumNumber()); }
    void setMaximum(int max) { setMaximumNumber(max); }
    int displayIntegerBase() const { return base_; }
    void setDisplayIntegerBase(int base);
    int digits() const { return digits_; }
    void setDigits(int digits);
    QString valueTypeName() const { return typeName_; }
    void setValueTypeName(const QString& name) {
        typeName_ = name;
        uint8_ = name == QLatin1String("uint8");
    }

    ui::ValueType valueType() const override;
    ui::CtrlValue heldValue() const override;
    void setHeldValue(const ui::CtrlValue& value) override;
    bool operatorEntry(const ui::CtrlValue& value) override;
    int setCtrlAttribute(int attribute, int value) override;
    int getCtrlAttribute(int attribute, int* value) const override;
    QString configError() const override;

protected:
    QString formatNumber(double number) const override;
    bool parseNumber(const QString& body, double* number) const override;
    bool isPartialNumber(const QString& body) const override;
    double stepSize() const override { return 1; }
    void keyPressEvent(QKeyEvent* event) override;
    void layoutText() override;

private:
    // The values the value type can hold.
    double typeMin() const;
    double typeMax() const;

    int base_ = 10;
    int digits_ = 0;
    QString typeName_ = QStringLiteral("int");
    bool uint8_ = false;   // typeName_ is "uint8": asked on every value read and write
};

class PwRealNumeric : public NumericBase {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)

public:
    explicit PwRealNumeric(QWidget* parent = nullptr);

    double value() const { return number(); }
    void setValue(double value) { setNumber(value); }
    double minimum() const { return minimumNumber(); }
    void setMinimum(double min) { setMinimumNumber(min); }
    double maximum() const { return maximumNumber(); }
    void setMaximum(double max) { setMaximumNumber(max); }
    double singleStep() const { return step_; }
    void setSingleStep(double step) { step_ = step; }
    int decimals() const { return decimals_; }
    void setDecimals(int decimals);

    ui::ValueType valueType() const override { return ui::ValueType::kDouble; }
    ui::CtrlValue heldValue() const override { return number(); }
    void setHeldValue(const ui::CtrlValue& value) override { setNumber(std::get<double>(value)); }
    bool operatorEntry(const ui::CtrlValue& value) override;
    int setCtrlAttribute(int attribute, int value) override;
    int getCtrlAttribute(int attribute, int* value) const override;
    QString configError() const override;

protected:
    QString formatNumber(double number) const override;
    bool parseNumber(const QString& body, double* number) const override;
    bool isPartialNumber(const QString& body) const override;
    double stepSize() const override { return step_; }
    double shownNumber(double number) const override;

private:
    double step_ = 0.1;
    int decimals_ = 2;
};
