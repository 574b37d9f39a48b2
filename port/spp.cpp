/*
 * Makes one port access per call at the addresses held in App, which must be set before the first
 * call.
 */
#include "port/spp.h"

#include "app/state.h"
#include "platform/io.h"

std::uint8_t WriteSppData(std::uint8_t value) {
    App.DataShadow = value;
    outp(App.LptBase, App.DataShadow);
    return value;
}

std::uint8_t WriteSppControl(int strobe, int autoFeed, int init, int selectIn, int pinLevels) {
    std::uint8_t control = 0x00;
    if (strobe) control |= CONTROL_STROBE;
    if (autoFeed) control |= CONTROL_AUTOFEED;
    if (init) control |= CONTROL_INIT;
    if (selectIn) control |= CONTROL_SELECT_IN;
    // The flip turns wanted pin levels into register bits: all four flags on give 0x0F, written as
    // 0x04.
    if (pinLevels) control ^= CONTROL_INVERTED;
    outp(App.ControlPort, control);
    return control;
}

std::uint8_t ReadSppStatus(int pinLevels) {
    if (pinLevels) {
        return static_cast<std::uint8_t>(inp(App.StatusPort) ^ STATUS_INVERTED);
    }
    return inp(App.StatusPort);
}
