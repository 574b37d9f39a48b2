#include "platform/ui/accessible_controls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include "platform/ui/led_widget.h"
#include "platform/ui/numeric_base.h"
#include "platform/ui/switch_widget.h"

namespace {

QString OnOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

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

class NumericAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit NumericAccessible(NumericBase* n) : QAccessibleWidget(n, QAccessible::SpinBox) {}
    NumericBase* numeric() const { return static_cast<NumericBase*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }
    // The text field inside is part of the control, not a control of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return numeric()->text();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = !numeric()->takesEntries();
        s.editable = numeric()->takesEntries();
        return s;
    }
    QStringList actionNames() const override {
        if (!numeric()->takesEntries()) {
            return {};
        }
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString& actionName) override {
        if (actionName == increaseAction()) {
            numeric()->stepBy(1);
        } else if (actionName == decreaseAction()) {
            numeric()->stepBy(-1);
        }
    }

    QVariant currentValue() const override { return numeric()->accessibleNumber(); }
    // An entry like a typed one, rounded as shown and refused where the operator could not
    // type; a display the program fills (a reading, an address) takes none.
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (ok) {
            numeric()->accessibleEntry(v);
        }
    }
    QVariant maximumValue() const override { return numeric()->accessibleMaximum(); }
    QVariant minimumValue() const override { return numeric()->accessibleMinimum(); }
    QVariant minimumStepSize() const override { return numeric()->accessibleStep(); }
};

// A chooser is named for what it chooses ("Port", "ADC fault"), with the item shown as its
// value. (Qt's own combo box takes the item shown as its name on Linux, so a screen reader
// would announce "LPT1" with nothing to say what LPT1 is the choice of.)
class ChooserAccessible : public QAccessibleWidget {
public:
    explicit ChooserAccessible(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        return c != nullptr && c->object() == combo()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return combo()->currentIndex() < 0 ? combo()->placeholderText()
                                               : combo()->currentText();
        }
        return QAccessibleWidget::text(t);
    }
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
    if (key == QLatin1String("NumericBase")) {
        return new NumericAccessible(static_cast<NumericBase*>(object));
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

}  // namespace ui
