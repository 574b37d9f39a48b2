// Start-up and shutdown: hand the program's tables to the engine, load both panels, show the
// port chooser with the ports the BIOS recorded, and run the event loop until the operator
// closes the operator panel.
#include "app/pinwork.h"
#include "app/state.h"
#include "platform/ui.h"

int PinworkMain() {
    RegisterProgramTables();
    App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
    if (App.SelectionPanel < 0) {
        return -1;
    }
    DisplayPanel(App.SelectionPanel);
    InizializeLptAddr();

    App.OperatorPanel = LoadPanel(0, "Pinwork.uir", 1);
    if (App.OperatorPanel < 0) {
        return -1;
    }

    RunUserInterface();
    return 0;
}

int Quit(int /*panel*/, int event, void* /*callbackData*/, int /*eventData1*/,
         int /*eventData2*/) {
    if (event == EVENT_CLOSE) {
        QuitUserInterface(0);
    }
    return 0;
}
