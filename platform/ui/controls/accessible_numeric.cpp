// What assistive technology sees of a numeric control: its value interface (the number, its
// range and step, an entry as if typed), its text interface (the field as shown) and, where
// the operator could type, its editable text.
#include "platform/ui/controls/accessible_numeric.h"

#include <QAccessibleWidget>
#include <QLineEdit>

#include "platform/ui/controls/numeric_base.h"

namespace {

// A numeric is a spin box whose text is what the field shows ("378h", "2.4994 V",
// "10100101"): a screen reader reads that text (the Text interface), not the number behind
// it, which stays readable as the value. The text can be edited only where the operator could
// type; an edit is an entry as if typed and confirmed with Enter.
class NumericAccessible : public QAccessibleWidget,
                          public QAccessibleValueInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit NumericAccessible(NumericBase* n) : QAccessibleWidget(n, QAccessible::SpinBox) {}
    NumericBase* numeric() const { return static_cast<NumericBase*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        switch (t) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return numeric()->takesEntries() ? static_cast<QAccessibleEditableTextInterface*>(this)
                                             : nullptr;
        default:
            return QAccessibleWidget::interface_cast(t);
        }
    }
    // The text field inside is part of the control, not a control of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return shown();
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

    // --- value ---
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

    // --- text: the field's own, as drawn; caret, selection and geometry are the field's ---
    QString text(int startOffset, int endOffset) const override {
        const QString t = shown();
        if (endOffset < 0 || endOffset > t.size()) {
            endOffset = static_cast<int>(t.size());  // -1: to the end, as AT-SPI asks
        }
        if (startOffset < 0 || startOffset > endOffset) {
            return {};
        }
        return t.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (QAccessibleTextInterface* f = field()) {
            f->selection(selectionIndex, startOffset, endOffset);
        }
    }
    int selectionCount() const override { return field() ? field()->selectionCount() : 0; }
    void addSelection(int startOffset, int endOffset) override {
        if (QAccessibleTextInterface* f = field()) f->addSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (QAccessibleTextInterface* f = field()) f->removeSelection(selectionIndex);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (QAccessibleTextInterface* f = field()) {
            f->setSelection(selectionIndex, startOffset, endOffset);
        }
    }
    int cursorPosition() const override { return field() ? field()->cursorPosition() : 0; }
    void setCursorPosition(int position) override {
        if (QAccessibleTextInterface* f = field()) f->setCursorPosition(position);
    }
    QRect characterRect(int offset) const override {
        return field() ? field()->characterRect(offset) : QRect();
    }
    int offsetAtPoint(const QPoint& point) const override {
        return field() ? field()->offsetAtPoint(point) : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        if (QAccessibleTextInterface* f = field()) f->scrollToSubstring(startIndex, endIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return field() ? field()->attributes(offset, startOffset, endOffset) : QString();
    }

    // --- editable text: the edited text is entered at once, or refused and put back ---
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override {
        replaceText(offset, offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QString t = shown();
        const int size = static_cast<int>(t.size());
        if (endOffset < 0 || endOffset > size) endOffset = size;
        if (startOffset < 0 || startOffset > endOffset) return;
        t.replace(startOffset, endOffset - startOffset, text);
        numeric()->accessibleTextEntry(t);
    }

private:
    QString shown() const { return numeric()->accessibleTextField()->text(); }
    QAccessibleTextInterface* field() const {
        QAccessibleInterface* f =
            QAccessible::queryAccessibleInterface(numeric()->accessibleTextField());
        return f != nullptr ? f->textInterface() : nullptr;
    }
};

}  // namespace

namespace ui {

QAccessibleInterface* NewNumericAccessible(NumericBase* numeric) {
    return new NumericAccessible(numeric);
}

}  // namespace ui
