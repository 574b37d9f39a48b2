// What a screen reader reads of the real panels' numbers: each numeric field's text over the
// accessibility interface is the text drawn in the field (not the number behind it),
// editable exactly where the operator can type; the chooser invites a choice until one is
// made. (That changes are told is tested where the events reach a bus: tests/a11y/.)
#include <QAccessible>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "panel/controls.h"
#include "app_fixture.h"
#include "bench/ui/bench_panel.h"

namespace {

// Compares two views of the same fields: the text Qt draws in a field's inner line edit and the
// text its accessibility interface hands out. The helpers fetch one or the other by panel and
// control number, and the tests change mode, value or dimming between readings. Entries are also
// made through the editable text interface, and the control's stored value is then read back to
// see whether they were accepted. The fixture has already chosen LPT1 when a test starts, so a
// test that needs an unmade choice must reload the panels.
QWidget* Widget(int panel, int control) { return ui_testing::ControlWidget(panel, control); }

// The data control holds a byte and GetCtrlVal writes through the pointer, so the variable is a
// byte too. Returning int makes a failed comparison print numbers and not characters.
int DataValue(int panel) {
    std::uint8_t v = 0;
    GetCtrlVal(panel, OPERATOR_DATA, &v);
    return v;
}

QAccessibleInterface* AccessOf(int panel, int control) {
    return QAccessible::queryAccessibleInterface(Widget(panel, control));
}

// The text drawn in a numeric field.
QString Drawn(int panel, int control) {
    // The placeholder for a missing field differs from the one in Read, so two absences cannot
    // compare equal and pass.
    auto* edit = Widget(panel, control)->findChild<QLineEdit*>();
    return edit != nullptr ? edit->displayText() : QStringLiteral("(no text field)");
}

// The whole text read over the Text interface, as a screen reader asks for it (0 to -1).
QString Read(int panel, int control) {
    // An end of -1 asks for everything up to the last character.
    QAccessibleTextInterface* text = AccessOf(panel, control)->textInterface();
    return text != nullptr ? text->text(0, -1) : QStringLiteral("(no Text interface)");
}

class ScreenReaderText : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        LoadBothPanels();
        // Index 0 is LPT1. The choice is made here so that the operator panel is in use in each
        // test; an ASSERT failing at this point keeps the test body from running.
        ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0));
    }
};

// One row per numeric field. A flag stands in for the panel handle, because handles exist only
// after loading and the table is a compile-time constant.
struct Field {
    const char* name;    // its accessible name
    bool selection;      // on the selection panel, else the operator panel
    int control;
    // Indexed by the value of the mode switch, 0 for register and 1 for converter.
    bool typed[2];       // the operator can type in it: register mode, converter mode
};

// The data value takes typing in both modes and the set-point in converter mode alone; the
// addresses and the reading take none.
constexpr Field kFields[] = {
    {"LPT1 address", true, SELECT_LPT1_ADDR, {false, false}},
    {"LPT2 address", true, SELECT_LPT2_ADDR, {false, false}},
    {"LPT3 address", true, SELECT_LPT3_ADDR, {false, false}},
    {"Data value", false, OPERATOR_DATA, {true, true}},
    {"DAC set-point", false, OPERATOR_DAC, {false, true}},
    {"ADC reading", false, OPERATOR_ADC, {false, false}},
};

TEST_F(ScreenReaderText, EveryNumericFieldReadsAsItIsDrawnAndIsEditableOnlyWhereTyped) {
    // The input is set before the first tick, so the board already has it when the panel is
    // updated.
    bench::TheBoard().SetAdcInputVolts(2.4994);
    for (int mode : {0, 1}) {
        ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, mode);
        // The tick follows the mode change so that the fields are compared as the panel shows them
        // while running in that mode.
        ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
        for (const Field& f : kFields) {
            SCOPED_TRACE(std::string(f.name) + " in mode " + std::to_string(mode));
            const int panel = f.selection ? App.SelectionPanel : App.OperatorPanel;
            QAccessibleInterface* a = AccessOf(panel, f.control);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), QAccessible::SpinBox);
            ASSERT_NE(a->textInterface(), nullptr) << "no Text interface";
            // The drawn text is fetched once per field and serves as the reference for the whole
            // text, its length, a slice of it and the value text.
            const QString drawn = Drawn(panel, f.control);
            EXPECT_FALSE(drawn.isEmpty());
            EXPECT_EQ(Read(panel, f.control), drawn);
            EXPECT_EQ(a->textInterface()->characterCount(), drawn.size());
            // The end offset is exclusive, so 1 to 3 is two characters: "378h" gives "78", the
            // same as mid(1, 2).
            EXPECT_EQ(a->textInterface()->text(1, 3), drawn.mid(1, 2));
            EXPECT_EQ(a->text(QAccessible::Value), drawn);
            ASSERT_NE(a->valueInterface(), nullptr) << "the number stays readable too";
            const bool typed = f.typed[mode];
            EXPECT_EQ(a->state().editable, typed);
            EXPECT_EQ(a->state().readOnly, !typed);
            // A client discovers that a field takes typing from the presence of this interface, so
            // it must agree with the state flags checked just above: null where the operator
            // cannot type.
            EXPECT_EQ(a->editableTextInterface() != nullptr, typed);
        }
    }
}

// The forms the issue heard wrong: the screen reader gets the shown text, not the number.
TEST_F(ScreenReaderText, AddressesBitsAndVoltsReadAsShownNotAsTheirNumbers) {
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    SetCtrlVal(App.OperatorPanel, OPERATOR_DATA, static_cast<std::uint8_t>(0xA5));
    // Four decimals are drawn, so this shows as 2.4994 while the number behind it keeps its
    // further digits. Text and number therefore differ and cannot be mistaken for each other.
    SetCtrlVal(App.OperatorPanel, OPERATOR_ADC, 2.4993896484375);
    const struct {
        int panel;
        int control;
        const char* text;
        double number;
    } cases[] = {
        {App.SelectionPanel, SELECT_LPT1_ADDR, "378h", 888},
        {App.OperatorPanel, OPERATOR_DATA, "10100101", 165},
        {App.OperatorPanel, OPERATOR_ADC, "2.4994 V", 2.4993896484375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A prefix is enough here, as it pins down the form; the next check compares the whole
        // text with the drawn one.
        EXPECT_TRUE(Read(c.panel, c.control).startsWith(QLatin1String(c.text)))
            << Read(c.panel, c.control).toStdString();
        EXPECT_EQ(Read(c.panel, c.control), Drawn(c.panel, c.control));
        // The Value interface must go on giving the unrounded number, which is why equality is
        // exact.
        EXPECT_EQ(AccessOf(c.panel, c.control)->valueInterface()->currentValue().toDouble(),
                  c.number);
    }
}

// The rows build on one another. "3Ch" leaves 0x3C in the field, so the refused "zz" and "256"
// after it must leave 0x3C as well; moving a row changes what the later ones expect.
TEST_F(ScreenReaderText, TypingOverTheTextInterfaceIsAnEntryOrIsRefusedAndPutBack) {
    QAccessibleInterface* a = AccessOf(App.OperatorPanel, OPERATOR_DATA);
    ASSERT_NE(a->editableTextInterface(), nullptr);
    const struct {
        const char* typed;
        int held;  // afterwards
    } cases[] = {
        {"0xA5", 0xA5}, {"11110000", 0xF0}, {"3Ch", 0x3C}, {"zz", 0x3C}, {"256", 0x3C},
        {"255", 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        a->editableTextInterface()->replaceText(0, -1, QString::fromLatin1(c.typed));
        EXPECT_EQ(DataValue(App.OperatorPanel), c.held);
        EXPECT_EQ(Read(App.OperatorPanel, OPERATOR_DATA), Drawn(App.OperatorPanel, OPERATOR_DATA));
        // Whatever form was typed, the field is drawn again as eight binary digits, and after a
        // refusal as the value it kept: 0x3C reads "00111100".
        EXPECT_EQ(Read(App.OperatorPanel, OPERATOR_DATA),
                  QString::number(c.held, 2).rightJustified(8, QLatin1Char('0')));
    }
    // Inserting and deleting edit the text as shown: 11111111 less its first digit is 127.
    a->editableTextInterface()->deleteText(0, 1);
    // The remaining seven ones are taken as a new entry, 127, and drawn with a leading zero again,
    // which is the text the next insertion starts from.
    EXPECT_EQ(DataValue(App.OperatorPanel), 0x7F);
    a->editableTextInterface()->insertText(0, QStringLiteral("1"));  // 101111111 is 383
    EXPECT_EQ(DataValue(App.OperatorPanel), 0x7F) << "more than a byte is refused";
    EXPECT_EQ(Read(App.OperatorPanel, OPERATOR_DATA), "01111111");
    // Nine digits are accepted here since their value still fits a byte: the limit is on the value
    // and not on the length.
    a->editableTextInterface()->insertText(1, QStringLiteral("0"));  // 001111111 is 127 still
    EXPECT_EQ(Read(App.OperatorPanel, OPERATOR_DATA), "01111111");
}

// A dimmed field is read-only to assistive technology: its text reads, nothing enters.
TEST_F(ScreenReaderText, ADimmedNumericIsReadOnlyAndTakesNoEntry) {
    // The set-point is live in converter mode alone, so this mode leaves dimming as the one thing
    // that blocks entry below.
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, 1.0);
    // Dimmed comes first so that the loop ends with the field live again, which the last part of
    // the test needs in order to obtain an editable interface.
    for (int dimmed : {1, 0}) {
        SCOPED_TRACE(dimmed ? "dimmed" : "not dimmed");
        SetCtrlAttribute(App.OperatorPanel, OPERATOR_DAC, ATTR_DIMMED, dimmed);
        QAccessibleInterface* a = AccessOf(App.OperatorPanel, OPERATOR_DAC);
        EXPECT_EQ(a->state().readOnly, dimmed == 1);
        EXPECT_EQ(a->state().editable, dimmed == 0);
        EXPECT_EQ(a->state().disabled, dimmed == 1);
        EXPECT_EQ(a->editableTextInterface() == nullptr, dimmed == 1);
        EXPECT_EQ(a->actionInterface()->actionNames().isEmpty(), dimmed == 1);
        EXPECT_EQ(Read(App.OperatorPanel, OPERATOR_DAC), Drawn(App.OperatorPanel, OPERATOR_DAC));
        // The Value interface is a second way in besides typing and must respect dimming too: 1.0
        // stays while dimmed, 2.0 is taken otherwise.
        a->valueInterface()->setCurrentValue(2.0);
        double volts = 0;
        GetCtrlVal(App.OperatorPanel, OPERATOR_DAC, &volts);
        EXPECT_EQ(volts, dimmed ? 1.0 : 2.0);
        // Puts 1.0 back after the pass that accepted 2.0; the final check expects it.
        ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, 1.0);
    }
    // The editable interface a reader kept from before the dimming takes nothing either.
    QAccessibleInterface* a = AccessOf(App.OperatorPanel, OPERATOR_DAC);
    // Fetched while the field is live. Once dimmed, the field hands out no such interface, so the
    // refusal must also sit in the editing call itself and not just in the lookup.
    QAccessibleEditableTextInterface* edit = a->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    SetCtrlAttribute(App.OperatorPanel, OPERATOR_DAC, ATTR_DIMMED, 1);
    edit->replaceText(0, -1, QStringLiteral("2.5 V"));
    double volts = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_DAC, &volts);
    EXPECT_EQ(volts, 1.0);
    EXPECT_EQ(Read(App.OperatorPanel, OPERATOR_DAC), Drawn(App.OperatorPanel, OPERATOR_DAC));
}

TEST_F(ScreenReaderText, TheChooserSaysChooseAPortUntilOneIsChosenThenTheChoice) {
    // SetUp has already chosen a port, so the engine is reset and the panels loaded again to get a
    // chooser with nothing chosen. The new handles replace the old ones in App.
    ui_testing::ResetEngine();
    LoadBothPanels();
    QAccessibleInterface* a = AccessOf(App.SelectionPanel, SELECT_PORT);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ComboBox);
    EXPECT_EQ(a->text(QAccessible::Name), "Port");
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Choose a port\u2026"));
    ASSERT_NE(a->textInterface(), nullptr) << "AT-SPI carries no value text of a combo box";
    EXPECT_EQ(a->textInterface()->text(0, -1), QStringLiteral("Choose a port\u2026"));
    EXPECT_EQ(a->editableTextInterface(), nullptr);
    // Index 1 is the second port, LPT2. The interface fetched before the choice is kept and must
    // now report it.
    ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 1));
    auto* combo = Widget(App.SelectionPanel, SELECT_PORT);
    // The text is read as a Qt property, which needs no knowledge here of the widget's class.
    EXPECT_EQ(a->text(QAccessible::Value), combo->property("currentText").toString());
    EXPECT_EQ(a->textInterface()->text(0, -1), combo->property("currentText").toString());
    EXPECT_TRUE(a->text(QAccessible::Value).startsWith("LPT2"))
        << a->text(QAccessible::Value).toStdString();
}

// The bench window likewise: its voltage field (Qt's own spin box) and its readouts read as
// drawn; only the field takes typing.
TEST_F(ScreenReaderText, TheBenchWindowReadsAsItIsDrawn) {
    // The voltage is set before the window is built, so the field shows it from the start without
    // a refresh.
    bench::TheBoard().SetAdcInputVolts(1.2345);
    std::unique_ptr<QWidget> panel(bench::CreateBenchPanel(bench::TheBoard()));
    panel->show();
    auto* volts = panel->findChild<QDoubleSpinBox*>();
    ASSERT_NE(volts, nullptr);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(volts);
    ASSERT_NE(field->textInterface(), nullptr);
    EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()),
              volts->findChild<QLineEdit*>()->displayText());
    // The unit is part of the drawn text, so a reader hears "1.2345 V" and not a bare number.
    EXPECT_EQ(volts->findChild<QLineEdit*>()->displayText(), "1.2345 V");
    EXPECT_NE(field->editableTextInterface(), nullptr);
    for (const char* name : {"dacVolts", "dacCode", "dacFrames", "adcConverts"}) {
        SCOPED_TRACE(name);
        auto* label = panel->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(a->textInterface(), nullptr);
        EXPECT_FALSE(label->text().isEmpty());
        // Text and value give the readout alone, while the name puts its caption in front, so a
        // client gets the number whichever it asks for.
        EXPECT_EQ(a->textInterface()->text(0, -1), label->text());
        EXPECT_EQ(a->text(QAccessible::Value), label->text());
        EXPECT_TRUE(a->text(QAccessible::Name).endsWith(": " + label->text()));
        EXPECT_TRUE(a->state().readOnly);
        EXPECT_EQ(a->editableTextInterface(), nullptr);
    }
}

}  // namespace
