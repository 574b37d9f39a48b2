// What the program needs of its two panel files: every control it reads or writes, by number,
// widget, class and value type; the callbacks it binds and where; the properties its code
// relies on. The engine checks each file against its table when the file loads (the table is
// registered with the callbacks, callbacks.cpp), and the tests load files against the same
// tables. docs/panels.md lists them for people who edit the files in Qt Designer.
#include "app/pinwork.h"
#include "panel/controls.h"
#include "platform/ui.h"

namespace {

constexpr double kIntMin = -2147483648.0;
constexpr double kIntMax = 2147483647.0;

// A switch or an indicator: a plain int, shown and enabled.
constexpr ControlNeed Plain(int number, const char* name, const char* widget,
                            ControlClass controlClass) {
    return {number, name, widget, controlClass, VALUE_INT, nullptr, AT_LOAD_ENABLED, {}, {}};
}

// An address display: an int field that can show every port address, 0 to FFFFh.
constexpr ControlNeed AddressDisplay(int number, const char* name, const char* widget) {
    return {number, name, widget, CONTROL_NUMERIC, VALUE_INT, nullptr, AT_LOAD_ENABLED,
            {{"minimum", kIntMin, 0}, {"maximum", 65535, kIntMax}}, {}};
}

const ControlNeed kSelectionControls[] = {
    // The chooser's value is the index of the chosen item: 0 LPT1, 1 LPT2, 2 LPT3.
    {SELECT_PORT, "SELECT_PORT", "port", CONTROL_CHOOSER, VALUE_INT, "Selected",
     AT_LOAD_ENABLED, {}, {"LPT1", "LPT2", "LPT3", nullptr}},
    AddressDisplay(SELECT_LPT3_ADDR, "SELECT_LPT3_ADDR", "lpt3Address"),
    AddressDisplay(SELECT_LPT2_ADDR, "SELECT_LPT2_ADDR", "lpt2Address"),
    AddressDisplay(SELECT_LPT1_ADDR, "SELECT_LPT1_ADDR", "lpt1Address"),
    // The line that says where the addresses came from, and what to do when there are none.
    {SELECT_HINT, "SELECT_HINT", "hint", CONTROL_TEXT, VALUE_NONE, nullptr, AT_LOAD_ENABLED,
     {}, {}},
};

const ControlNeed kOperatorControls[] = {
    // The panel opens in register mode: the whole byte, eight binary digits, 0 to 255. The
    // mode switch changes the maximum and the digit count, never the base.
    {OPERATOR_DATA, "OPERATOR_DATA", "data", CONTROL_NUMERIC, VALUE_UINT8, nullptr,
     AT_LOAD_ENABLED,
     {{"displayIntegerBase", 2, 2}, {"digits", 8, 8}, {"minimum", 0, 0}, {"maximum", 255, 255},
      {"readOnly", 0, 0}},
     {}},
    Plain(OPERATOR_STATUS_SELECT, "OPERATOR_STATUS_SELECT", "select", CONTROL_LED),
    Plain(OPERATOR_STATUS_PAPER_END, "OPERATOR_STATUS_PAPER_END", "paperEnd", CONTROL_LED),
    Plain(OPERATOR_STATUS_ACK, "OPERATOR_STATUS_ACK", "ack", CONTROL_LED),
    Plain(OPERATOR_STATUS_BUSY, "OPERATOR_STATUS_BUSY", "busy", CONTROL_LED),
    Plain(OPERATOR_CTRL_PIN_LEVELS, "OPERATOR_CTRL_PIN_LEVELS", "controlPinLevels",
          CONTROL_SWITCH),
    Plain(OPERATOR_STATUS_PIN_LEVELS, "OPERATOR_STATUS_PIN_LEVELS", "statusPinLevels",
          CONTROL_SWITCH),
    Plain(OPERATOR_CTRL_STROBE, "OPERATOR_CTRL_STROBE", "strobe", CONTROL_SWITCH),
    Plain(OPERATOR_CTRL_AUTOFEED, "OPERATOR_CTRL_AUTOFEED", "autoFeed", CONTROL_SWITCH),
    Plain(OPERATOR_CTRL_INIT, "OPERATOR_CTRL_INIT", "init", CONTROL_SWITCH),
    Plain(OPERATOR_CTRL_SELECT_IN, "OPERATOR_CTRL_SELECT_IN", "selectIn", CONTROL_SWITCH),
    // The set-point the operator types: its range takes 0 to 2.5 V (more is limited when
    // sent); at least three decimals and steps of 1 mV to 1 V, so that a set-point can be
    // entered to within two codes of the DAC (0.61 mV each).
    {OPERATOR_DAC, "OPERATOR_DAC", "dac", CONTROL_REAL_NUMERIC, VALUE_DOUBLE, nullptr,
     AT_LOAD_DIMMED,
     {{"minimum", -100, 0}, {"maximum", 2.5, 100}, {"singleStep", 0.001, 1},
      {"decimals", 3, 6}, {"readOnly", 0, 0}},
     {}},
    // The reading: -1 V (the ADC never got ready) to full scale, four decimals so that one
    // code of the ADC (0.61 mV) shows; an indicator, never an entry.
    {OPERATOR_ADC, "OPERATOR_ADC", "adc", CONTROL_REAL_NUMERIC, VALUE_DOUBLE, nullptr,
     AT_LOAD_DIMMED,
     {{"minimum", -100, -1}, {"maximum", 2.5, 100}, {"decimals", 4, 6}, {"readOnly", 1, 1}},
     {}},
    // Register mode at load, as the data field's range and the dimmed converter fields are.
    {OPERATOR_MODE, "OPERATOR_MODE", "mode", CONTROL_SWITCH, VALUE_INT, "ChangeMode",
     AT_LOAD_ENABLED, {{"value", 0, 0}}, {}},
    // Off until a port is accepted; a tick at least every second, at most every 10 ms (the
    // converter-mode tick waits for the ADC, and faster ticks would take the event loop).
    {OPERATOR_TIMER, "OPERATOR_TIMER", "timer", CONTROL_TIMER, VALUE_NONE, "Read",
     AT_LOAD_UNSEEN, {{"interval", 10, 1000}, {"timerEnabled", 0, 0}}, {}},
};

}  // namespace

const PanelNeeds ProgramPanelNeeds[] = {
    // Quit here too lets the program be closed before a port is chosen.
    {"RavididedAzoz.uir", "Quit", false, kSelectionControls,
     sizeof kSelectionControls / sizeof kSelectionControls[0]},
    // Quit is the only way to end the program once a port is accepted.
    {"Pinwork.uir", "Quit", true, kOperatorControls,
     sizeof kOperatorControls / sizeof kOperatorControls[0]},
};
const std::size_t ProgramPanelNeedsCount = sizeof ProgramPanelNeeds / sizeof ProgramPanelNeeds[0];
