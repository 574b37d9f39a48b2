// The lines of a Standard Parallel Port: every register bit that reaches the 25-pin
// connector, with its pin and whether the port inverts it between register and pin.
// Includes nothing, so that everything that names a line of the port (the register code,
// the line trace, the bench, the tests) takes the bits from here.
//
//   base + 0  data    (write)  bit  7   6   5   4   3   2   1   0
//                              pin  9   8   7   6   5   4   3   2      none inverted
//
//   base + 1  status  (read)   bit 7 BUSY       pin 11   inverted
//                              bit 6 ACK        pin 10
//                              bit 5 PAPER END  pin 12
//                              bit 4 SELECT     pin 13
//                              bit 3 ERROR      pin 15   (the ADC's serial output on this bench)
//                              bits 2..0        no pin
//
//   base + 2  control (write)  bit 0 STROBE     pin 1    inverted
//                              bit 1 AUTOFEED   pin 14   inverted
//                              bit 2 INIT       pin 16
//                              bit 3 SELECT IN  pin 17   inverted
//                              bit 4 acknowledge-interrupt enable, no pin
//                              bit 5 data direction of a bidirectional port (0: output), no pin
//                              bits 7..6        nothing
//
//   pins 18..25 are ground.
//
// "Inverted" means that a 1 in the register is a low level at the pin.
#pragma once

enum : unsigned char {
    STATUS_BUSY = 0x80,       // pin 11, inverted
    STATUS_ACK = 0x40,        // pin 10
    STATUS_PAPER_END = 0x20,  // pin 12
    STATUS_SELECT = 0x10,     // pin 13
    STATUS_ERROR = 0x08,      // pin 15
    STATUS_NO_PIN = 0x07,     // bits 2..0
    STATUS_INVERTED = STATUS_BUSY,
    // The four lines the operator panel shows (bits 7..4); ERROR is the ADC's data line.
    STATUS_INDICATORS = STATUS_BUSY | STATUS_ACK | STATUS_PAPER_END | STATUS_SELECT,
    STATUS_LINES = STATUS_INDICATORS | STATUS_ERROR,   // bits 7..3, the five input lines

    CONTROL_STROBE = 0x01,    // pin 1, inverted
    CONTROL_AUTOFEED = 0x02,  // pin 14, inverted
    CONTROL_INIT = 0x04,      // pin 16
    CONTROL_SELECT_IN = 0x08, // pin 17, inverted
    CONTROL_INVERTED = CONTROL_STROBE | CONTROL_AUTOFEED | CONTROL_SELECT_IN,
    // The four output lines; the bits above are direction and interrupt enable.
    CONTROL_LINES = CONTROL_STROBE | CONTROL_AUTOFEED | CONTROL_INIT | CONTROL_SELECT_IN,
};

// Where a PC keeps its parallel ports: the BIOS records the base address of LPT1 and LPT2 in
// the 16-bit words (low byte first) at these physical addresses of its data area (LPT3's
// word follows at 40Ch, and is not used); LPT3 is taken at the fixed address D000h, where
// add-in cards often sit.
// A line's value as a flag: 1 where register byte `reg` has the bit of `mask` set, else 0.
inline constexpr int LineBit(unsigned reg, unsigned char mask) {
    return (reg & mask) != 0 ? 1 : 0;
}

inline constexpr unsigned BIOS_LPT1_WORD = 0x408;
inline constexpr unsigned BIOS_LPT2_WORD = 0x40A;
inline constexpr unsigned short LPT3_BASE = 0xD000;

// The three registers, numbered by their offset from the port's base address.
enum SppRegister : unsigned char { SPP_DATA = 0, SPP_STATUS = 1, SPP_CONTROL = 2 };

struct SppLine {
    const char* signal;  // the standard signal name: "D0", "BUSY", "PAPER END"
    SppRegister reg;
    unsigned char mask;
    unsigned char pin;   // on the 25-pin connector
    bool inverted;
};

// Every line that has a pin: data, status, control, each from its lowest pin.
inline constexpr SppLine SPP_LINES[] = {
    {"D0", SPP_DATA, 0x01, 2, false},
    {"D1", SPP_DATA, 0x02, 3, false},
    {"D2", SPP_DATA, 0x04, 4, false},
    {"D3", SPP_DATA, 0x08, 5, false},
    {"D4", SPP_DATA, 0x10, 6, false},
    {"D5", SPP_DATA, 0x20, 7, false},
    {"D6", SPP_DATA, 0x40, 8, false},
    {"D7", SPP_DATA, 0x80, 9, false},
    {"BUSY", SPP_STATUS, STATUS_BUSY, 11, true},
    {"ACK", SPP_STATUS, STATUS_ACK, 10, false},
    {"PAPER END", SPP_STATUS, STATUS_PAPER_END, 12, false},
    {"SELECT", SPP_STATUS, STATUS_SELECT, 13, false},
    {"ERROR", SPP_STATUS, STATUS_ERROR, 15, false},
    {"STROBE", SPP_CONTROL, CONTROL_STROBE, 1, true},
    {"AUTOFEED", SPP_CONTROL, CONTROL_AUTOFEED, 14, true},
    {"INIT", SPP_CONTROL, CONTROL_INIT, 16, false},
    {"SELECT IN", SPP_CONTROL, CONTROL_SELECT_IN, 17, true},
};
