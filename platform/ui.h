// Panels, controls, events, timers and pop-ups: the user-interface procedures of the engine.
//
// The program sees panels as integer handles and controls as the numbers given to them in the
// panel resource files. Values cross this interface in the control's own type (int, unsigned
// 8-bit or double); a value of another type is refused with a negative status, never converted.
// Every status is 0 or positive on success and negative on failure.
#pragma once

#include <cstddef>
#include <cstdint>

// Events delivered to callbacks.
enum {
    EVENT_COMMIT = 1,         // the operator has finished a change of a control (after 2)
    EVENT_VAL_CHANGED = 2,    // the operator changed a control's value (never sent for SetCtrlVal)
    EVENT_GOT_FOCUS = 3,      // a control or a panel's window gained the keyboard focus
    EVENT_LOST_FOCUS = 4,     // ... and lost it
    EVENT_CLOSE = 11,         // the window's close button; nothing is closed by the engine itself
    EVENT_TIMER_TICK = 15,    // a timer control's interval has passed
};

// Attributes.
enum {
    ATTR_DIMMED = 500,            // control: 1 dimmed (greyed, takes no input), 0 enabled
    ATTR_TITLE = 573,             // panel: the window title (text)
    ATTR_MAX_VALUE = 730,         // numeric control: its maximum
    ATTR_PADDING = 739,           // numeric control: digits it pads to with leading zeros
    ATTR_ENABLED = 1271,          // timer control: 1 ticking, 0 stopped
    ATTR_TEXT = 1800,             // text control: the line it shows (plain text)
};

// Status codes.
enum {
    UI_OK = 0,
    UI_ERR_BAD_PANEL = -1,        // no panel has this handle
    UI_ERR_BAD_CONTROL = -2,      // the panel has no control with this number
    UI_ERR_TYPE = -3,             // the value's type is not the control's value type
    UI_ERR_ATTRIBUTE = -4,        // unknown attribute, or one this kind of control lacks
    UI_ERR_NOT_RUNNING = -5,      // the engine has not been started
    UI_ERR_TRUNCATED = -6,        // the text did not fit the buffer (it holds what fits)
    UI_ERR_PANEL_FILE = -7,       // LoadPanel: the panel file is missing or faulty
};

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void* callbackData, int eventData1,
                                 int eventData2);

// The registry of callbacks that panel resource files may name: a fixed table the program
// hands to the engine. A name that is not in it makes the load fail, as does any callback
// name while no table has been registered. Exactly one of the two pointers is set.
struct CallbackEntry {
    const char* name;
    CtrlCallbackPtr control;
    PanelCallbackPtr panel;
};

// What the program needs of each of its panel files, checked when the file loads: a file
// that lacks any of it is refused as a faulty file is, with one line naming the file, the
// control and the fault. The program hands the table to the engine; a file whose name
// (without its directory) is no entry's, or any file while no table has been registered, is
// held to nothing of it.
enum ControlClass {
    CONTROL_NUMERIC,        // PwNumeric: an integer field
    CONTROL_REAL_NUMERIC,   // PwRealNumeric: a real-number field
    CONTROL_SWITCH,         // PwSwitch
    CONTROL_LED,            // PwLed
    CONTROL_CHOOSER,        // PwChooser
    CONTROL_TIMER,          // PwTimer
    CONTROL_TEXT,           // PwText: a line of plain text the program writes
};
enum ControlValueType { VALUE_NONE, VALUE_INT, VALUE_UINT8, VALUE_DOUBLE };
// How the control must stand when the panel is loaded.
enum ControlAtLoad {
    AT_LOAD_ENABLED,    // shown, and enabled with every panel area that holds it
    AT_LOAD_DIMMED,     // shown, dimmed itself (the program enables it), its areas enabled
    AT_LOAD_UNSEEN,     // never drawn (a timer)
};
// A property of the control and the values the program works with, both ends included
// (a bool counts as 0 or 1).
struct PropertyNeed {
    const char* property;   // null ends the list
    double min;
    double max;
};
struct ControlNeed {
    int number;                  // its controlId
    const char* name;            // the program's name for it ("OPERATOR_ADC")
    const char* widget;          // the widget's name in the file ("adc")
    ControlClass controlClass;
    ControlValueType valueType;
    const char* callback;        // the callback it carries; null: none
    ControlAtLoad atLoad;
    PropertyNeed properties[7];  // up to the first null property
    const char* items[4];        // a chooser's item texts, in order, up to the first null
};
struct PanelNeeds {
    const char* fileName;        // "Pinwork.uir"
    const char* panelCallback;   // the only panel callback the panel may carry; null: none
    bool panelCallbackRequired;  // it must carry it
    const ControlNeed* controls;
    std::size_t controlCount;
};

// The program's tables, handed to the engine before the first LoadPanel. The engine keeps
// the pointers, not copies: a table must outlive every load. A later call replaces the table
// for the panels loaded after it (a panel already loaded keeps the callbacks it was bound
// to); a null table or a count of 0 registers none.
void RegisterCallbacks(const CallbackEntry* table, std::size_t count);
void RegisterPanelNeeds(const PanelNeeds* table, std::size_t count);

// Loads resource `resource` of `fileName` as a hidden top-level panel (parent 0) and binds its
// callbacks. A file named without a directory is looked for in the executable's directory,
// then in the data directory installed beside it (../share/pinwork). Returns the panel handle
// (> 0), or a negative value after one line on stderr that names the file and the fault (also
// shown in a message box where there is a screen).
int LoadPanel(int parent, const char* fileName, int resource);
int DisplayPanel(int panel);
int HidePanel(int panel);

// Runs callbacks, one at a time, until QuitUserInterface is called; returns its argument.
int RunUserInterface();
int QuitUserInterface(int status);

// A value the program sets is held and read back exactly as set: a numeric's range (and its
// maximum, attribute 730) bounds only what the operator can enter, a real number is shown
// rounded but held whole, a chooser holds any int (an index that names no item shows none).
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, std::uint8_t* value);
int GetCtrlVal(int panel, int control, double* value);
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, std::uint8_t value);
int SetCtrlVal(int panel, int control, double value);
// Unsigned 16-bit values (port addresses) are passed widened to int, never sign-extended.
int SetCtrlVal(int panel, int control, std::uint16_t value) = delete;

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
// A text attribute of a control (ATTR_TEXT); the text is UTF-8.
int SetCtrlAttribute(int panel, int control, int attribute, const char* value);
// Copies a text attribute into `buffer` (size `size`), always ended by a zero byte.
int GetCtrlAttribute(int panel, int control, int attribute, char* buffer, std::size_t size);
int SetPanelAttribute(int panel, int attribute, const char* value);
// Copies the text attribute into `buffer` (size `size`), always ended by a zero byte.
int GetPanelAttribute(int panel, int attribute, char* buffer, std::size_t size);

// Shows a message to the operator and waits until it is acknowledged.
int MessagePopup(const char* title, const char* message);
