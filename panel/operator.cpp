/*
 * Drives the parallel port from the operator panel, with the panel's controls as the only state
 * carried from one tick to the next in this code. On a timer tick, Read takes the mode and the
 * data byte, runs either the converters or a plain data write, then shows the status lines and
 * writes the control lines. ChangeMode makes no port access: it adjusts what the panel lets the
 * user enter, and the next tick acts on the new mode.
 */
#include "panel/operator.h"

#include <cstdint>

#include "app/state.h"
#include "cli/publish_tick.h"
#include "panel/controls.h"
#include "platform/ui.h"
#include "port/spp.h"
#include "port/spp_lines.h"
#include "spi/spi.h"
#include "spi/spi_lines.h"

int Read(int /*panel*/, int /*control*/, int event, void* /*callbackData*/, int /*eventData1*/,
         int /*eventData2*/) {
    if (event != EVENT_TIMER_TICK) {
        return 0;
    }
    int mode = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_MODE, &mode);
    // GetCtrlVal stores through an untyped pointer, so the variable must have the control's own
    // type: a byte here, double for the voltages, int for switches and mode.
    std::uint8_t data = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_DATA, &data);

    double adc = 0.0;
    if (mode != 0) {
        // Converter mode: data bits 4 to 7 carry the bus, only the low four reach the port.
        InizailizeSpiBus(static_cast<std::uint8_t>(data & SPI_FREE_DATA_LINES));
        // The ADC is read before the DAC is set, so the reading shown belongs to the set-point of
        // an earlier tick. With the DAC looped back to the ADC, a new voltage shows up one tick
        // later.
        adc = GetADC();
        SetCtrlVal(App.OperatorPanel, OPERATOR_ADC, adc);
        double setPoint = 0.0;
        GetCtrlVal(App.OperatorPanel, OPERATOR_DAC, &setPoint);
        SetDAC(setPoint);
    } else {
        WriteSppData(data);
    }

    int statusPinLevels = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_PIN_LEVELS, &statusPinLevels);
    // Read after the data write or the converter transfers, so the LEDs show the lines as this
    // tick left them.
    const std::uint8_t status = ReadSppStatus(statusPinLevels);
    SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_BUSY, LineBit(status, STATUS_BUSY));
    SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_ACK, LineBit(status, STATUS_ACK));
    SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_PAPER_END, LineBit(status, STATUS_PAPER_END));
    SetCtrlVal(App.OperatorPanel, OPERATOR_STATUS_SELECT, LineBit(status, STATUS_SELECT));

    int strobe = 0, autoFeed = 0, init = 0, selectIn = 0, ctrlPinLevels = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_CTRL_STROBE, &strobe);
    GetCtrlVal(App.OperatorPanel, OPERATOR_CTRL_AUTOFEED, &autoFeed);
    GetCtrlVal(App.OperatorPanel, OPERATOR_CTRL_INIT, &init);
    GetCtrlVal(App.OperatorPanel, OPERATOR_CTRL_SELECT_IN, &selectIn);
    GetCtrlVal(App.OperatorPanel, OPERATOR_CTRL_PIN_LEVELS, &ctrlPinLevels);
    const std::uint8_t control = WriteSppControl(strobe, autoFeed, init, selectIn, ctrlPinLevels);
    // In converter mode adc already holds this tick's reading. In register mode it is still 0.0,
    // which would be published as a measurement if the panel's value were not fetched first.
    if (PanelTicksPublished()) {
        // --publish: in register mode the row carries the reading the panel still shows.
        if (mode == 0) GetCtrlVal(App.OperatorPanel, OPERATOR_ADC, &adc);
        PublishPanelTick(adc, status, control);
    }
    return 0;
}

int ChangeMode(int /*panel*/, int /*control*/, int event, void* /*callbackData*/,
               int /*eventData1*/, int /*eventData2*/) {
    if (event != EVENT_VAL_CHANGED) {
        return 0;
    }
    int mode = 0;
    GetCtrlVal(App.OperatorPanel, OPERATOR_MODE, &mode);
    const bool converter = mode != 0;
    SetCtrlAttribute(App.OperatorPanel, OPERATOR_DAC, ATTR_DIMMED, converter ? 0 : 1);
    SetCtrlAttribute(App.OperatorPanel, OPERATOR_ADC, ATTR_DIMMED, converter ? 0 : 1);
    // The range and the padding change together: 15 is the largest 4-bit value and 255 the largest
    // 8-bit one. In base 2, a 5 is then padded to 0101 in converter mode and 00000101 in register
    // mode.
    SetCtrlAttribute(App.OperatorPanel, OPERATOR_DATA, ATTR_MAX_VALUE, converter ? 15 : 255);
    SetCtrlAttribute(App.OperatorPanel, OPERATOR_DATA, ATTR_PADDING, converter ? 4 : 8);
    return 0;
}
