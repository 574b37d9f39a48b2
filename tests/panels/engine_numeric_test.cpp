// What the operator makes on a numeric control is exactly the number it then shows: steps are
// counted in whole step sizes, typed text is rounded to the shown decimals. A value the program
// sets is held as set, only its display is rounded.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

#include "fixture_panels.h"
#include "platform/ui.h"
#include "platform/ui/controls/numeric_widgets.h"
#include "platform/ui/ui_testing.h"

namespace {

class NumericEntry : public FixturePanelTest {
protected:
    void SetUp() override {
        FixturePanelTest::SetUp();
        ShowActive();
        volts_ = static_cast<PwRealNumeric*>(ui_testing::ControlWidget(panel_, FIX_VOLTS));
        volts_->setFocus();
    }
    double Held() const {
        double v = -99;
        GetCtrlVal(panel_, FIX_VOLTS, &v);
        return v;
    }
    // The held value must be the number the control displays (without its suffix).
    void ExpectHeldIsShown() const {
        EXPECT_EQ(Held(), volts_->text().toDouble()) << "shown " << volts_->text().toStdString();
    }
    void Type(const QString& text) {
        volts_->selectAll();
        QTest::keyClicks(volts_, text);
        QTest::keyClick(volts_, Qt::Key_Return);
    }

    PwRealNumeric* volts_ = nullptr;
};

struct StepCase {
    double step;
    int decimals;
    double start;    // set by the program
    int presses;     // Up key when positive, Down key when negative
    const char* shown;
};

TEST_F(NumericEntry, StepsLandOnWholeStepsAndHoldWhatIsShown) {
    const StepCase kCases[] = {
        {0.1, 3, 0.0, 10, "1.000"},       // 0.1 added ten times would be 0.9999999999999999
        {0.1, 3, 0.0, 3, "0.300"},        // ... and three times 0.30000000000000004
        {0.1, 3, 1.0, -7, "0.300"},
        {0.1, 1, 0.0, 23, "2.3"},
        {0.01, 2, 0.0, 7, "0.07"},
        {0.001, 3, 0.0, 1001, "1.001"},
        {0.25, 2, 0.0, 5, "1.25"},
        {0.3, 1, 0.0, 3, "0.9"},
        {0.1, 3, 0.99975, 1, "1.100"},    // from a program value off the grid: its nearest step
        {0.1, 3, 9.95, 5, "10.000"},      // stops at the maximum
        {0.1, 3, -9.95, -5, "-10.000"},   // ... and at the minimum
        {0.1, 3, 0.1, -1, "0.000"},       // never "-0.000"
    };
    for (const StepCase& c : kCases) {
        SCOPED_TRACE(std::string("step ") + std::to_string(c.step) + ", " +
                     std::to_string(c.presses) + " presses from " + std::to_string(c.start));
        volts_->setSingleStep(c.step);
        volts_->setDecimals(c.decimals);
        SetCtrlVal(panel_, FIX_VOLTS, c.start);
        const Qt::Key key = c.presses > 0 ? Qt::Key_Up : Qt::Key_Down;
        for (int i = 0; i < std::abs(c.presses); ++i) {
            QTest::keyClick(volts_, key);
        }
        EXPECT_EQ(volts_->text(), QString::fromLatin1(c.shown));
        ExpectHeldIsShown();
    }
}

TEST_F(NumericEntry, TenStepsOfATenthGiveExactlyOne) {
    SetCtrlVal(panel_, FIX_VOLTS, 0.0);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(volts_, Qt::Key_Up);
    }
    EXPECT_EQ(Held(), 1.0);
}

struct TypedCase {
    int decimals;
    const char* typed;
    const char* shown;
};

TEST_F(NumericEntry, TypedTextIsRoundedToTheShownDecimals) {
    const TypedCase kCases[] = {
        {3, "1.0", "1.000"},    {3, "1.23456", "1.235"}, {3, "0.0004", "0.000"},
        {3, "-0.0004", "0.000"}, {1, "2.25", "2.3"},     {2, "-3.14159", "-3.14"},
        {0, "7.6", "8"},         {3, ".5", "0.500"},     {3, "9.9999", "10.000"},
    };
    for (const TypedCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        volts_->setDecimals(c.decimals);
        SetCtrlVal(panel_, FIX_VOLTS, 5.0);
        Type(QString::fromLatin1(c.typed));
        EXPECT_EQ(volts_->text(), QString::fromLatin1(c.shown));
        ExpectHeldIsShown();
    }
}

// Volts are decimal: no hexadecimal float, no inf or nan, even pasted whole.
TEST_F(NumericEntry, PastedVoltsAreDecimalOnly) {
    const struct {
        const char* typed;
        const char* shown;  // null: refused, 5.000 stays
    } kCases[] = {
        {"1.25", "1.250"}, {"0x1.4p0", nullptr}, {"1.5e0", "1.500"}, {"0x1p1", nullptr},
        {"-2", "-2.000"},  {"inf", nullptr},     {"nan", nullptr},   {"1e999", nullptr},
        {"2.", "2.000"},   {"1..2", nullptr},
    };
    volts_->setDecimals(3);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        SetCtrlVal(panel_, FIX_VOLTS, 5.0);
        volts_->findChild<QLineEdit*>()->selectAll();
        volts_->findChild<QLineEdit*>()->insert(QString::fromLatin1(c.typed));
        QTest::keyClick(volts_, Qt::Key_Return);
        EXPECT_EQ(volts_->text(), QString::fromLatin1(c.shown != nullptr ? c.shown : "5.000"));
    }
}

TEST_F(NumericEntry, AnEntryRoundedPastTheRangeIsRefused) {
    volts_->setDecimals(1);
    SetCtrlVal(panel_, FIX_VOLTS, 5.0);
    g_seen.clear();
    Type(QStringLiteral("10.04"));  // shown 10.0: inside
    EXPECT_EQ(Held(), 10.0);
    EXPECT_FALSE(g_seen.empty());
    EXPECT_FALSE(ui_testing::OperatorSetValue(panel_, FIX_VOLTS, 10.06)) << "would show 10.1";
    EXPECT_EQ(Held(), 10.0);
}

TEST_F(NumericEntry, TheProgramsValueIsHeldWhole) {
    const double reading = 0.999755859375;  // an ADC code's exact voltage
    SetCtrlVal(panel_, FIX_VOLTS, reading);
    EXPECT_EQ(Held(), reading);
    EXPECT_EQ(volts_->text(), "1.000");
    // Leaving the field without typing keeps every digit.
    QTest::keyClick(volts_, Qt::Key_Return);
    EXPECT_EQ(Held(), reading);
    // So does the operator's entry through the engine: rounded like a typed one.
    ASSERT_TRUE(ui_testing::OperatorSetValue(panel_, FIX_VOLTS, reading));
    EXPECT_EQ(Held(), 1.0);
}

// A typed value off the step grid: an arrow key moves from the step nearest to it, so the field
// lands back on the grid (1.234 then Up is 1.300, not 1.334), as from a program value off it.
TEST_F(NumericEntry, AStepAfterATypedValueOffTheGridLandsOnTheGrid) {
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* shown;
    };
    const Case kCases[] = {
        {"1.234", Qt::Key_Up, "1.300"},   {"1.234", Qt::Key_Down, "1.100"},
        {"1.250", Qt::Key_Up, "1.400"},   // 1.25 is nearest to step 13 (12.5 rounds away from 0)
        {"1.249", Qt::Key_Up, "1.300"},   {"-1.234", Qt::Key_Down, "-1.300"},
    };
    volts_->setSingleStep(0.1);
    volts_->setDecimals(3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.typed) + (c.key == Qt::Key_Up ? " then Up" : " then Down"));
        SetCtrlVal(panel_, FIX_VOLTS, 5.0);
        Type(QString::fromLatin1(c.typed));
        QTest::keyClick(volts_, c.key);
        EXPECT_EQ(volts_->text(), QString::fromLatin1(c.shown));
        ExpectHeldIsShown();
    }
}

class ByteEntry : public FixturePanelTest {
protected:
    void SetUp() override {
        FixturePanelTest::SetUp();
        ShowActive();
        byte_ = static_cast<PwNumeric*>(ui_testing::ControlWidget(panel_, FIX_BYTE));
        byte_->setFocus();
    }
    int Held() const {
        std::uint8_t v = 0;
        GetCtrlVal(panel_, FIX_BYTE, &v);
        return v;
    }
    PwNumeric* byte_ = nullptr;
};

struct ByteCase {
    const char* typed;
    int held;   // -1: refused, the value before (0x3C) stays
};

TEST_F(ByteEntry, TakesABinaryHexOrDecimalByteAndShowsItInBinary) {
    const ByteCase kCases[] = {
        {"10100101", 0xA5}, {"0xA5", 0xA5}, {"0Xa5", 0xA5}, {"A5h", 0xA5}, {"a5H", 0xA5},
        {"165", 0xA5},      {"0b101", 5},   {"1", 1},       {"2", 2},      {"12h", 0x12},
        {"0", 0},           {"255", 255},   {"256", -1},    {"0x1FF", -1}, {"111111111", -1},
        {"0x", -1},         {"h", -1},      {"A5", -1},     {"", -1},
    };
    for (const ByteCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        SetCtrlVal(panel_, FIX_BYTE, std::uint8_t{0x3C});
        byte_->selectAll();
        QTest::keyClicks(byte_, c.typed);
        QTest::keyClick(byte_, Qt::Key_Return);
        const int expected = c.held < 0 ? 0x3C : c.held;
        EXPECT_EQ(Held(), expected);
        EXPECT_EQ(byte_->text(), QString::number(expected, 2).rightJustified(8, QLatin1Char('0')));
    }
}

// Text pasted whole (not checked key by key) is taken in the forms the field documents and no
// other: one 0x prefix, one h suffix, one 0b prefix, binary digits, decimal. Each rule with a
// case on either side.
TEST_F(ByteEntry, PastedTextIsTakenOnlyInTheDocumentedForms) {
    const ByteCase kCases[] = {
        {"0xA5", 0xA5},   {"0x0xA5", -1},   // one 0x prefix, not two
        {"A5h", 0xA5},    {"A5hh", -1},     // one h suffix
        {"0A5h", 0xA5},   {"0xA5h", -1},    // a leading 0 before a letter; not 0x with h
        {"0b101", 5},     {"0b0b101", -1},  // one 0b prefix
        {"10100101", 0xA5}, {"1 0100101", -1},  // binary digits, no space among them
        {"165", 0xA5},    {"+165", -1},     // decimal, no sign
        {"255", 255},     {"256", -1},      // the byte's range
        {"0xFF", 255},    {"0x100", -1},
        {"0x-1", -1},     {"-1", -1},
    };
    for (const ByteCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        SetCtrlVal(panel_, FIX_BYTE, std::uint8_t{0x3C});
        byte_->findChild<QLineEdit*>()->selectAll();
        byte_->findChild<QLineEdit*>()->insert(QString::fromLatin1(c.typed));
        QTest::keyClick(byte_, Qt::Key_Return);
        EXPECT_EQ(Held(), c.held < 0 ? 0x3C : c.held);
    }
}

TEST_F(ByteEntry, ControlAndADigitFlipThatBit) {
    SetCtrlVal(panel_, FIX_BYTE, std::uint8_t{0});
    int expected = 0;
    for (int bit : {0, 7, 3, 0, 5}) {
        QTest::keyClick(byte_, static_cast<Qt::Key>(Qt::Key_0 + bit), Qt::ControlModifier);
        expected ^= 1 << bit;
        EXPECT_EQ(Held(), expected) << "bit " << bit;
    }
    // A bit beyond the maximum is refused, as a typed value beyond it would be.
    SetCtrlAttribute(panel_, FIX_BYTE, ATTR_MAX_VALUE, 15);
    SetCtrlVal(panel_, FIX_BYTE, std::uint8_t{1});
    QTest::keyClick(byte_, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(Held(), 1);
    QTest::keyClick(byte_, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(Held(), 9);
}

}  // namespace
