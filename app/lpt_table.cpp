// The BIOS records the I/O base of LPT1 and LPT2 in its data area, as 16-bit words (low byte
// first) at physical 0x408 and 0x40A. LPT3 is taken at the fixed 0xD000, where add-in cards
// commonly sit, whatever the BIOS says for it.
#include <cstdint>

#include "app/pinwork.h"
#include "platform/memory.h"

namespace {
constexpr std::uint32_t kBiosLptWord[2] = {0x408, 0x40A};
constexpr std::uint16_t kLpt3Base = 0xD000;
}  // namespace

unsigned short LptAddrFromBios(int index) {
    if (index == 2) {
        return kLpt3Base;
    }
    std::uint8_t bytes[2] = {0, 0};
    ReadFromPhysicalMemory(kBiosLptWord[index], bytes, 2);
    return static_cast<unsigned short>(bytes[0] | (bytes[1] << 8));
}
