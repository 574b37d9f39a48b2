// Port discovery: fill the port table and show it on the selection panel; a port whose
// address is 0 does not exist and its display is dimmed. Off the bench the panel's hint line
// also says where the addresses came from (the BIOS data area, the kernel's port list, the
// command line) and, when none could be had, why and what to do.
#include <cstdint>
#include <string>

#include "app/pinwork.h"
#include "app/state.h"
#include "panel/controls.h"
#include "platform/memory.h"
#include "platform/ui.h"

namespace {
constexpr int kAddrDisplay[3] = {SELECT_LPT1_ADDR, SELECT_LPT2_ADDR, SELECT_LPT3_ADDR};
}  // namespace

void InizializeLptAddr() {
    for (int i = 0; i < 3; ++i) {
        App.LptAddrTable[i] = LptAddrFromBios(i);
        if (App.LptAddrTable[i] == 0) {
            SetCtrlAttribute(App.SelectionPanel, kAddrDisplay[i], ATTR_DIMMED, 1);
        } else {
            SetCtrlVal(App.SelectionPanel, kAddrDisplay[i],
                       static_cast<int>(static_cast<std::uint32_t>(App.LptAddrTable[i])));
        }
    }
    // A plain memory image (the bench) says nothing of its origin: the panel keeps its hint.
    const std::string hint = LptAddrHint();
    if (!hint.empty()) {
        SetCtrlAttribute(App.SelectionPanel, SELECT_HINT, ATTR_TEXT, hint.c_str());
    }
}
