// The callbacks that the panel resource files may name, and the registration of the
// program's tables with the engine. Names are bound against this table only, when a panel
// loads.
#include "app/pinwork.h"
#include "panel/operator.h"
#include "platform/ui.h"

const CallbackEntry ProgramCallbacks[] = {
    {"Selected", Selected, nullptr},
    {"Read", Read, nullptr},
    {"ChangeMode", ChangeMode, nullptr},
    {"Quit", nullptr, Quit},
};
const std::size_t ProgramCallbackCount = sizeof ProgramCallbacks / sizeof ProgramCallbacks[0];

void RegisterProgramTables() {
    RegisterCallbacks(ProgramCallbacks, ProgramCallbackCount);
    RegisterPanelNeeds(ProgramPanelNeeds, ProgramPanelNeedsCount);
}
