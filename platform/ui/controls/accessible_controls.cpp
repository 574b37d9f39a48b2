// What assistive technology sees of each kind of control: the accessible factory, the LED, the
// switch, the chooser and the readout label; the numeric's interfaces are in
// accessible_numeric.cpp.
#include "platform/ui/controls/accessible_controls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

#include "platform/ui/controls/accessible_numeric.h"
#include "platform/ui/controls/led_widget.h"
#include "platform/ui/controls/numeric_base.h"
#include "platform/ui/controls/switch_widget.h"

namespace {

QString OnOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// A text that is read, not edited, as the Text interface gives it: the whole text as shown;
// no caret, no selection, no character geometry.
class ShownText : public QAccessibleTextInterface {
public:
    virtual QString shownText() const = 0;

    QString text(int startOffset, int endOffset) const override {
        const QString t = shownText();
        if (endOffset < 0 || endOffset > t.size()) {
            endOffset = static_cast<int>(t.size());  // -1: to the end, as AT-SPI asks
        }
        if (startOffset < 0 || startOffset > endOffset) {
            return {};
        }
        return t.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shownText().size()); }
    void selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
    void removeSelection(int /*selectionIndex*/) override {}
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }
};

class LedAccessible : public QAccessibleWidget {
public:
    explicit LedAccessible(PwLed* led) : QAccessibleWidget(led, QAccessible::Indicator) {}
    PwLed* led() const { return static_cast<PwLed*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && led()->accessibleName().isEmpty()) {
            return led()->text();
        }
        if (t == QAccessible::Value) {
            return OnOff(led()->lit());
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.checkable = true;
        s.checked = led()->lit();
        s.focusable = false;
        return s;
    }
    // Nothing to press, toggle or focus: the port drives the lamp.
    QStringList actionNames() const override { return {}; }
    void doAction(const QString& /*actionName*/) override {}
};

class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(PwSwitch* sw) : QAccessibleWidget(sw, QAccessible::CheckBox) {}
    PwSwitch* sw() const { return static_cast<PwSwitch*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return sw()->positionText();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = sw()->value() != 0;
        return s;
    }
    QStringList actionNames() const override {
        if (!sw()->isEnabled()) {
            return {};
        }
        return {toggleAction(), pressAction()};
    }
    // The operator's own click: the switch flips between 0 and 1 and the program hears of it.
    void doAction(const QString& actionName) override {
        if (sw()->isEnabled() && (actionName == toggleAction() || actionName == pressAction())) {
            sw()->click();
        }
    }
    QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == toggleAction() && !sw()->shortcut().isEmpty()) {
            return {sw()->shortcut().toString(QKeySequence::NativeText)};
        }
        return {};
    }
};

// A chooser is named for what it chooses ("Port", "ADC fault"), with the item shown as its
// value. (Qt's own combo box takes the item shown as its name on Linux, so a screen reader
// would announce "LPT1" with nothing to say what LPT1 is the choice of.)
class ChooserAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit ChooserAccessible(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    // The text drawn in the closed chooser, also over AT-SPI (which carries no value text of
    // a combo box): "Choose a port..." until a port is chosen, then the port.
    QString shownText() const override {
        return combo()->currentIndex() < 0 ? combo()->placeholderText() : combo()->currentText();
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface && !combo()->isEditable()) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c != nullptr && c->object() == combo()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return shownText();
        }
        return QAccessibleWidget::text(t);
    }
    using ShownText::text;
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override {
        return combo()->isEnabled() ? QStringList{showMenuAction(), pressAction()} : QStringList{};
    }
    // Opens the list; choosing an item in it is the operator's confirmed choice.
    void doAction(const QString& actionName) override {
        if (combo()->isEnabled() && (actionName == showMenuAction() || actionName == pressAction())) {
            combo()->showPopup();
        }
    }
};

// A readout label (a latest frame, the volts now) says its value: its name is what it shows
// followed by the text ("ADC volts now: ADC 0.9998 V"), since a screen reader speaks a
// focused label by its name, and the text is there to read as drawn (the Text interface).
constexpr const char* kReadoutProperty = "pinworkReadout";

class ReadoutAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit ReadoutAccessible(QLabel* l) : QAccessibleWidget(l, QAccessible::StaticText) {}
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
    QString shownText() const override { return label()->text(); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return ui::ReadoutName(label());
        }
        if (t == QAccessible::Value) {
            return label()->text();
        }
        return QAccessibleWidget::text(t);
    }
    using ShownText::text;
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String("QComboBox")) {
        return new ChooserAccessible(static_cast<QComboBox*>(object));
    }
    if (key == QLatin1String("PwLed")) {
        return new LedAccessible(static_cast<PwLed*>(object));
    }
    if (key == QLatin1String("PwSwitch")) {
        return new SwitchAccessible(static_cast<PwSwitch*>(object));
    }
    if (key == QLatin1String("QLabel") && object->property(kReadoutProperty).toBool()) {
        return new ReadoutAccessible(static_cast<QLabel*>(object));
    }
    if (key == QLatin1String("NumericBase")) {
        return ui::NewNumericAccessible(static_cast<NumericBase*>(object));
    }
    return nullptr;
}

}  // namespace

namespace ui {

void InstallAccessibleControls() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void MakeReadout(QLabel* label) {
    InstallAccessibleControls();
    label->setProperty(kReadoutProperty, true);
}

QString ReadoutName(const QLabel* label) {
    QString shown = label->text();
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown.isEmpty() ? label->accessibleName()
                           : label->accessibleName() + QStringLiteral(": ") + shown;
}

void SetReadoutText(QLabel* label, const QString& text) {
    const QString before = label->text();
    if (before == text) {
        return;
    }
    label->setText(text);
    QAccessibleEvent name(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessibleTextUpdateEvent shown(label, 0, before, text);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace ui
