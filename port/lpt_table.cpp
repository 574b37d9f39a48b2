// The BIOS records the I/O base of LPT1 and LPT2 in its data area, as 16-bit words (low byte
// first) at physical 0x408 and 0x40A. LPT3 is taken at the fixed 0xD000, where add-in cards
// commonly sit, whatever the BIOS says for it.
#include "port/lpt_table.h"

#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "port/spp_lines.h"

namespace {
constexpr std::uint32_t kBiosLptWord[2] = {BIOS_LPT1_WORD, BIOS_LPT2_WORD};
constexpr std::uint16_t kLpt3Base = LPT3_BASE;
}  // namespace

unsigned short LptAddrFromBios(int index) {
    if (index == 2) {
        return kLpt3Base;
    }
    std::uint8_t bytes[2] = {0, 0};
    ReadFromPhysicalMemory(kBiosLptWord[index], bytes, 2);
    return static_cast<unsigned short>(bytes[0] | (bytes[1] << 8));
}

std::string LptAddrHint() {
    const LptWordsOrigin origin = PhysicalMemoryLptOrigin();
    if (!origin.known) {
        return "";
    }
    return origin.summary +
           (origin.biosRead ? " A dimmed address is a port the BIOS does not record."
                            : " A dimmed address is a port with no address found.") +
           " Choosing a port that exists opens the operator panel.";
}

std::string MissingLptReason(int index) {
    const LptWordsOrigin origin = PhysicalMemoryLptOrigin();
    if (!origin.known || index < 0 || index > 1) {
        return "";
    }
    return origin.missing[index];
}
