// The application state: the one process-wide record through which every part of pinwork
// shares the panel handles, the port table, the chosen port and the image of the data
// register. Zero at start; never freed.
#pragma once

#include <cstdint>

struct ApplicationState {
    std::int32_t OperatorPanel;     // "Pinwork.uir"; negative if its load failed
    std::int32_t SelectionPanel;    // "RavididedAzoz.uir"; negative if its load failed
    std::uint16_t LptAddrTable[3];  // base addresses of LPT1, LPT2, LPT3; 0 = no port
    std::uint16_t LptBase;          // chosen port's base = its data register; 0 = none chosen
    std::uint16_t StatusPort;       // LptBase + 1
    std::uint16_t ControlPort;      // LptBase + 2
    std::int32_t LptNumber;         // 1, 2 or 3
    std::uint8_t DataShadow;        // the last byte written to the data register
};

extern ApplicationState App;
