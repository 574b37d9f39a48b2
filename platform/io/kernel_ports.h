// The Linux kernel's list of parallel ports, as its parport driver publishes it under
// /proc/sys/dev/parport (parportN/base-addr, parportN/modes). Reading it is plain file access,
// built on every system; only a system whose MachineHasKernelPorts() is true has the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

// Where the kernel publishes the list.
inline constexpr char kKernelPortRoot[] = "/proc/sys/dev/parport";

// A port the kernel knows: its number N (/dev/parportN) and its base address.
struct KernelPort {
    int number = 0;
    std::uint16_t base = 0;
    std::string modes;  // what the driver found the port can do: "PCSPP,TRISTATE,EPP", ...
};
// The ports listed under `procRoot`, in ascending number. `found` is false when the
// directory itself is missing (no parport driver loaded).
std::vector<KernelPort> ListKernelPorts(const std::string& procRoot, bool* found);

// A port named on the command line for LPT1 or LPT2 (--lpt1, --lpt2): a base address, or a
// port of the kernel's list by its device file, /dev/parportN.
struct NamedPort {
    bool given = false;
    std::uint16_t address = 0;  // given as an address; 0 when given as a device file
    int device = -1;            // N of /dev/parportN
    std::string text;           // as given, for messages
};
// "0xD010", "D010h", "53264" or "/dev/parport1". False for anything else, for 0, and for
// an address whose three registers do not fit below 10000h.
bool ParseNamedPort(const std::string& text, NamedPort* port);

// What the program knows for LPT1 and LPT2 before it builds their words.
struct LptWordsInput {
    bool biosRead = false;
    std::uint16_t bios[2] = {0, 0};   // as read; 0 when the area could not be read
    std::string biosFault;            // why it could not
    bool driver = false;              // the kernel's port list is there
    std::vector<KernelPort> kernel;   // its ports, in ascending number
    NamedPort named[2];               // --lpt1, --lpt2
};
// The words of LPT1 and LPT2 and where each came from. A named port wins; then the BIOS
// word; an entry still 0 takes the next kernel port that no entry (nor LPT3's D000h) has:
// the legacy addresses first, in the order the BIOS numbers them (3BCh, 378h, 278h), then
// the others (add-in cards) in the kernel's order. Also the panel's summary and, for an
// entry left at 0, why and what to do.
LptWordsOrigin PlanLptWords(const LptWordsInput& input);

// The BIOS words of LPT1..LPT3 (physical 0x408..0x40D) as the real ports take them: read
// from `primary` (normally /dev/mem), LPT1 and LPT2 built by PlanLptWords over the kernel's
// list under `procRoot` and the named ports, once, at the first read or report. Other
// addresses go to `primary` unchanged. A read of the words fails only when the BIOS area
// cannot be read and neither a kernel list nor a named port gives anything in its place.
struct KernelBackedWords {
    PhysicalMemorySource read;
    LptOriginReport origin;
};
KernelBackedWords KernelBackedBiosWords(PhysicalMemorySource primary, std::string procRoot,
                                        const NamedPort named[2]);
