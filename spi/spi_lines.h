// The SPI bus of the two converters on the parallel port: which register bit is which line.
// Includes nothing, so that everything that names a bus line (the bus code, the line trace,
// the bench, the tests) takes the bits from here.
//
//   SPI_ADC_CS  data bit 4, pin 6   ADC chip select, active low      idle high
//   SPI_CLK     data bit 5, pin 7   clock, shared by both converters idle low
//   SPI_MOSI    data bit 6, pin 8   serial data to the DAC           idle low
//   SPI_DAC_CS  data bit 7, pin 9   DAC chip select, active low      idle high
//   SPI_MISO    status bit 3, pin 15 (ERROR)  serial data from the ADC, and its ready flag
//
// The four outputs are data-register bits, the one input a status-register bit; none is
// inverted by the port. Data bits 0 to 3 are no bus lines.
#pragma once

enum : unsigned char {
    SPI_ADC_CS = 0x10,
    SPI_CLK = 0x20,
    SPI_MOSI = 0x40,
    SPI_DAC_CS = 0x80,
    SPI_MISO = 0x08,   // in the status register
    // The four data-register bits the bus takes; the operator keeps the others (bits 0 to 3).
    SPI_DATA_LINES = SPI_ADC_CS | SPI_CLK | SPI_MOSI | SPI_DAC_CS,
    SPI_FREE_DATA_LINES = 0xFF ^ SPI_DATA_LINES,   // bits 0 to 3, the operator's in both modes
};

// Both converters are 12 bits wide with a full scale of 2.5 V: a code stands for
// FULL_SCALE_VOLTS * code / CONVERTER_STEPS volts.
inline constexpr double FULL_SCALE_VOLTS = 2.5;
inline constexpr int CONVERTER_BITS = 12;
inline constexpr int CONVERTER_STEPS = 1 << CONVERTER_BITS;  // 4096

struct SpiLine {
    const char* name;  // "SPI_CLK"
    unsigned char mask;
    unsigned char pin;  // on the 25-pin connector
    bool input;         // read from the status register; the outputs are data-register bits
    bool idleHigh;      // the output's level with the bus idle; the input has none (false)
};

inline constexpr SpiLine SPI_LINES[] = {
    {"SPI_ADC_CS", SPI_ADC_CS, 6, false, true},
    {"SPI_CLK", SPI_CLK, 7, false, false},
    {"SPI_MOSI", SPI_MOSI, 8, false, false},
    {"SPI_DAC_CS", SPI_DAC_CS, 9, false, true},
    {"SPI_MISO", SPI_MISO, 15, true, false},
};
