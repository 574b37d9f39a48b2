/*
 * Stands in for the UI toolkit in tests: the global control functions at the end read and write
 * one in-memory store, which the fake_panels functions let a test fill and inspect. A value set
 * from either side is seen by the other. The store lasts for the whole process, so a test starts
 * with Clear to drop what an earlier one left.
 */
#include "fake_panels.h"

#include <map>
#include <utility>

#include "platform/ui.h"

namespace fake_panels {
namespace {

struct Panels {
    std::map<std::pair<int, int>, Value> values;
    std::map<std::pair<int, int>, int> attributes;  // (panel, control * 10000 + attribute)
    std::map<std::pair<int, int>, std::string> texts;  // the same key, text attributes
    std::string popup;
};

Panels& State() {
    static Panels panels;
    return panels;
}

// A control that was never set reads as the type asked for, like a freshly loaded control.
template <typename T>
int Read(int panel, int control, T* value) {
    const auto it = State().values.find({panel, control});
    if (it == State().values.end()) {
        *value = T{};
        return UI_OK;
    }
    // No conversion is made: a control set as int 1 and read as double gives UI_ERR_TYPE, and
    // *value is left untouched.
    if (!std::holds_alternative<T>(it->second)) return UI_ERR_TYPE;
    *value = std::get<T>(it->second);
    return UI_OK;
}

}  // namespace

void Clear() {
    State() = Panels{};
}

void Set(int panel, int control, Value value) {
    State().values[{panel, control}] = value;
}

// An unset control comes back as int 0, so std::get<double> on it throws, whereas Read gives 0.0.
Value Get(int panel, int control) {
    const auto it = State().values.find({panel, control});
    return it == State().values.end() ? Value{0} : it->second;
}

// Control 12 with attribute 345 is looked up as 120345; keys stay distinct while attributes are
// within 0 to 9999. An unset attribute gives -1, the same as a stored -1.
int Attribute(int panel, int control, int attribute) {
    const auto it = State().attributes.find({panel, control * 10000 + attribute});
    return it == State().attributes.end() ? -1 : it->second;
}

std::string Text(int panel, int control, int attribute) {
    const auto it = State().texts.find({panel, control * 10000 + attribute});
    return it == State().texts.end() ? std::string() : it->second;
}

// The reference is to the live string, so a later popup or Clear changes what the caller sees.
const std::string& LastPopup() {
    return State().popup;
}

}  // namespace fake_panels

int GetCtrlVal(int panel, int control, int* value) {
    return fake_panels::Read(panel, control, value);
}
int GetCtrlVal(int panel, int control, std::uint8_t* value) {
    return fake_panels::Read(panel, control, value);
}
int GetCtrlVal(int panel, int control, double* value) {
    return fake_panels::Read(panel, control, value);
}
int SetCtrlVal(int panel, int control, int value) {
    fake_panels::Set(panel, control, value);
    return UI_OK;
}
int SetCtrlVal(int panel, int control, std::uint8_t value) {
    fake_panels::Set(panel, control, value);
    return UI_OK;
}
int SetCtrlVal(int panel, int control, double value) {
    fake_panels::Set(panel, control, value);
    return UI_OK;
}
int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    fake_panels::State().attributes[{panel, control * 10000 + attribute}] = value;
    return UI_OK;
}
// Kept apart from int attributes, so Attribute does not see it; the text is copied.
int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    fake_panels::State().texts[{panel, control * 10000 + attribute}] = value;
    return UI_OK;
}
// Accepted but not recorded, so a test cannot query it.
int SetPanelAttribute(int /*panel*/, int /*attribute*/, const char* /*value*/) {
    return UI_OK;
}
int DisplayPanel(int /*panel*/) {
    return UI_OK;
}
int HidePanel(int /*panel*/) {
    return UI_OK;
}
int MessagePopup(const char* title, const char* message) {
    fake_panels::State().popup = std::string(title) + ": " + message;
    return UI_OK;
}
