// The chosen parallel port worked as a Standard Parallel Port.
//
//   base + 0  data     (write)   D7..D0 on pins 9..2, none inverted
//   base + 1  status   (read)    bit 7 BUSY    pin 11  inverted by the port
//                                bit 6 ACK     pin 10
//                                bit 5 PE      pin 12  (paper end)
//                                bit 4 SELECT  pin 13
//                                bit 3 ERROR   pin 15  (the ADC's serial output on this bench)
//                                bits 2..0     no pin
//   base + 2  control (write)    bit 0 STROBE    pin 1   inverted by the port
//                                bit 1 AUTOFEED  pin 14  inverted by the port
//                                bit 2 INIT      pin 16
//                                bit 3 SELECT IN pin 17  inverted by the port
//                                bit 4 acknowledge-interrupt enable (kept 0)
//                                bit 5 data direction of a bidirectional port (kept 0: output)
//
// "Pin levels" in the operations below means the electrical level at the connector (1 = high)
// rather than the register bit; the two differ exactly in the inverted bits.
#pragma once

#include <cstdint>

enum : std::uint8_t {
    STATUS_BUSY = 0x80,       // pin 11, inverted
    STATUS_ACK = 0x40,        // pin 10
    STATUS_PAPER_END = 0x20,  // pin 12
    STATUS_SELECT = 0x10,     // pin 13
    STATUS_ERROR = 0x08,      // pin 15
    STATUS_INVERTED = STATUS_BUSY,

    CONTROL_STROBE = 0x01,    // pin 1, inverted
    CONTROL_AUTOFEED = 0x02,  // pin 14, inverted
    CONTROL_INIT = 0x04,      // pin 16
    CONTROL_SELECT_IN = 0x08, // pin 17, inverted
    CONTROL_INVERTED = CONTROL_STROBE | CONTROL_AUTOFEED | CONTROL_SELECT_IN,
};

// Writes the whole data register (through DataShadow), also when it holds `value` already.
std::uint8_t WriteSppData(std::uint8_t value);
// Writes the control register from four line flags (0 off, anything else on); with pinLevels
// on, the flags are the pin levels of pins 1, 14, 16 and 17. Returns the byte written.
std::uint8_t WriteSppControl(int strobe, int autoFeed, int init, int selectIn, int pinLevels);
// Reads the status register; with pinLevels on, bit 7 is the level at pin 11.
std::uint8_t ReadSppStatus(int pinLevels);
