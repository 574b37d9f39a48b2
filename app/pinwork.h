// The application shell: start-up, shutdown, port discovery and port choice.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ui.h"
#include "port/lpt_table.h"

// The program proper, entered once the engine has taken the command line: registers the
// program's tables, loads both panels and runs the event loop.
// Returns -1 when a panel fails to load, 0 after the event loop has ended.
int PinworkMain();

// The callbacks the panel files may name (callbacks.cpp) and what the program needs of each
// of its panel files (panel_needs.cpp).
extern const CallbackEntry ProgramCallbacks[];
extern const std::size_t ProgramCallbackCount;
extern const PanelNeeds ProgramPanelNeeds[];
extern const std::size_t ProgramPanelNeedsCount;
// Hands both tables to the engine; done before the first panel file is loaded.
void RegisterProgramTables();

int Quit(int panel, int event, void* callbackData, int eventData1, int eventData2);

void InizializeLptAddr();

void GetLpt();
int Selected(int panel, int control, int event, void* callbackData, int eventData1,
             int eventData2);
