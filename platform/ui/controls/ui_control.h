// What the panel engine needs of every control widget: its value type, its held value, its
// attributes and a way to report the operator's actions. Each control widget class derives
// from its Qt base and from UiControl.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include <QString>

class QWidget;

namespace ui {

enum class ValueType { kNone, kInt, kUInt8, kDouble };
using CtrlValue = std::variant<int, std::uint8_t, double>;

inline ValueType TypeOfValue(const CtrlValue& v) {
    switch (v.index()) {
    case 0: return ValueType::kInt;
    case 1: return ValueType::kUInt8;
    default: return ValueType::kDouble;
    }
}

class UiControl {
public:
    explicit UiControl(QWidget* self) : self_(self) {}
    virtual ~UiControl() = default;
    UiControl(const UiControl&) = delete;
    UiControl& operator=(const UiControl&) = delete;

    QWidget* widget() const { return self_; }
    // The one type in which the control's value is exchanged; kNone for a timer.
    virtual ValueType valueType() const = 0;
    virtual CtrlValue heldValue() const { return 0; }
    // The program sets the value (its type is already checked): shown, no event.
    virtual void setHeldValue(const CtrlValue& /*value*/) {}
    // The operator enters `value` the way the widget lets a person do it; events follow.
    // False when the operator could not make that entry on this control.
    virtual bool operatorEntry(const CtrlValue& /*value*/) { return false; }

    // UI_OK, or UI_ERR_ATTRIBUTE for an attribute this kind of control lacks or a value the
    // attribute cannot take. Dimming is common to all visible controls.
    virtual int setCtrlAttribute(int attribute, int value);
    virtual int getCtrlAttribute(int attribute, int* value) const;
    // A text attribute (ATTR_TEXT); UI_ERR_ATTRIBUTE where the control has none.
    virtual int setCtrlText(int /*attribute*/, const QString& /*text*/);
    virtual int getCtrlText(int /*attribute*/, QString* /*text*/) const;

    // Checked once the panel file is loaded: a property value the control cannot work with.
    virtual QString configError() const { return {}; }
    // Called once the panel file is loaded, after every property has been applied.
    virtual void finishLoad() {}

    // Where the engine wants to hear of the operator's actions (value changed, commit).
    void setEventSink(std::function<void(int event)> sink) { sink_ = std::move(sink); }

protected:
    // The operator changed the value: value changed, then commit.
    void operatorChanged();
    virtual bool dimmable() const { return true; }

private:
    QWidget* self_;
    std::function<void(int event)> sink_;
};

}  // namespace ui
