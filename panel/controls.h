// Control numbers of the two panels, as the panel resource files give them.
#pragma once

// Port selection, "RavididedAzoz.uir".
enum {
    SELECT_PORT = 2,        // chooser, int: 0 LPT1, 1 LPT2, 2 LPT3; callback Selected
    SELECT_LPT3_ADDR = 3,   // address displays, int
    SELECT_LPT2_ADDR = 4,
    SELECT_LPT1_ADDR = 5,
    SELECT_HINT = 6,        // text line: where the addresses came from (ATTR_TEXT)
};

// Operator panel, "Pinwork.uir"; panel callback Quit.
enum {
    OPERATOR_DATA = 2,               // unsigned 8-bit, shown in base 2
    OPERATOR_STATUS_SELECT = 3,      // LEDs, int 0/1
    OPERATOR_STATUS_PAPER_END = 4,
    OPERATOR_STATUS_ACK = 5,
    OPERATOR_STATUS_BUSY = 6,
    OPERATOR_CTRL_PIN_LEVELS = 7,    // switches, int
    OPERATOR_STATUS_PIN_LEVELS = 8,
    OPERATOR_CTRL_STROBE = 9,
    OPERATOR_CTRL_AUTOFEED = 10,
    OPERATOR_CTRL_INIT = 11,
    OPERATOR_CTRL_SELECT_IN = 12,
    OPERATOR_DAC = 13,               // double, volts: the DAC set-point
    OPERATOR_ADC = 14,               // double, volts: the ADC reading
    OPERATOR_MODE = 15,              // int: 0 register mode, else converter mode; ChangeMode
    OPERATOR_TIMER = 26,             // timer; callback Read
};
