// Test support for the CLI tests: the engine's panel procedures over plain control values,
// so that the panel program's own callbacks (the operator panel's timer tick, the port
// choice) run in-process with no window system. Control values live per panel and control
// number, each in the control's value type.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace fake_panels {

using Value = std::variant<int, std::uint8_t, double>;

void Clear();  // forgets every control value, attribute and pop-up
void Set(int panel, int control, Value value);
Value Get(int panel, int control);  // int 0 for a control never set
int Attribute(int panel, int control, int attribute);  // -1 when never set
std::string Text(int panel, int control, int attribute);  // "" when never set
const std::string& LastPopup();  // "title: message" of the last MessagePopup, or ""

}  // namespace fake_panels
