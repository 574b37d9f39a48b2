// Port selection: the operator's choice on the selection panel becomes the chosen port, and
// an existing port that can be opened swaps the selection panel for the operator panel.
#include <string>

#include "app/pinwork.h"
#include "app/state.h"
#include "panel/controls.h"
#include "platform/fmt.h"
#include "platform/io.h"
#include "platform/ui.h"

void GetLpt() {
    int choice = 0;
    GetCtrlVal(App.SelectionPanel, SELECT_PORT, &choice);
    switch (choice) {
    case 0:
        App.LptBase = App.LptAddrTable[0];
        App.LptNumber = 1;
        break;
    case 1:
        App.LptBase = App.LptAddrTable[1];
        App.LptNumber = 2;
        break;
    case 2:
        App.LptBase = App.LptAddrTable[2];
        App.LptNumber = 3;
        break;
    default:
        App.LptBase = 0;
        break;
    }
    App.StatusPort = static_cast<unsigned short>(App.LptBase + 1);
    App.ControlPort = static_cast<unsigned short>(App.LptBase + 2);
}

int Selected(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
             int /*eventData1*/, int /*eventData2*/) {
    if (event != EVENT_VAL_CHANGED) {
        return 0;
    }
    GetLpt();
    if (App.LptBase == 0) {
        // Off the bench, a few lines below the message say why the port has no address and
        // what to do about it.
        int choice = -1;
        GetCtrlVal(App.SelectionPanel, SELECT_PORT, &choice);
        const std::string reason = MissingLptReason(choice);
        const std::string message =
            reason.empty() ? "Selected port doesn't exist" : "Selected port doesn't exist\n\n" + reason;
        MessagePopup("Configuration error", message.c_str());
        return 0;
    }
    // A port that is recorded but cannot be reached (no driver, no access, held by another
    // program) is refused here, before the operator panel could show made-up status lines.
    char reason[512];
    if (OpenPort(App.LptBase, reason, sizeof reason) < 0) {
        MessagePopup("Configuration error", reason);
        return 0;
    }

    HidePanel(App.SelectionPanel);
    DisplayPanel(App.OperatorPanel);
    char title[100];
    Fmt(title, "%s<%s%i%s%x%s", "Using LPT", App.LptNumber, " (", App.LptBase, "h)");
    SetPanelAttribute(App.OperatorPanel, ATTR_TITLE, title);
    SetCtrlAttribute(App.OperatorPanel, OPERATOR_TIMER, ATTR_ENABLED, 1);
    return 0;
}
