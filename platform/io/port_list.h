// The port list of a system that keeps the BIOS data area from user programs (Windows).
//
// There the ports are found in the Plug and Play registry, under the device class Ports:
// each parallel port has a port name (LPT1, LPT2, ...) and the I/O ranges given to it (the
// registers at the base, and on ECP ports a second range 400h above). The program still asks
// for the BIOS words of LPT1 and LPT2, so this list is turned into those words.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/kernel_ports.h"
#include "platform/memory.h"

struct IoRange {
    std::uint64_t first = 0;  // first port address
    std::uint64_t last = 0;   // last port address, inclusive
};

// One device of class Ports.
struct ListedPort {
    std::string portName;         // "LPT1", "COM3", ...
    std::vector<IoRange> ranges;  // the I/O ranges it was given
};

// 1 for "LPT1", 2 for "LPT2", ..., in any letter case; 0 for anything else ("COM1", "LPT",
// "LPT0", "LPT01", "LPT1:").
int LptNumberOf(const std::string& portName);

// The base address of a parallel port given these ranges: the lowest range that holds the
// three registers (data, status, control) within the 16-bit I/O space. Empty when none does.
std::optional<std::uint16_t> LptBaseOf(const std::vector<IoRange>& ranges);

// The BIOS words of LPT1, LPT2 and LPT3 (0 = no port) and a note for the user, if any.
struct LptWords {
    std::uint16_t word[3] = {0, 0, 0};
    LptSource source[2] = {LptSource::kNone, LptSource::kNone};  // registry or assumed
    std::string note;
};

// LPTn of the list go to word n-1 (the first entry of a name wins; LPT4 and up have no
// word). When the list could not be read (`why` says why) or names no usable parallel port,
// LPT1 and LPT2 are put at the conventional 378h and 278h, and the note says so.
LptWords LptWordsFromList(const std::vector<ListedPort>& ports, bool listRead,
                          const std::string& why);

// Reads the system's port list: false, with the reason, when it cannot be read.
using PortLister = std::function<bool(std::vector<ListedPort>* ports, std::string* why)>;

// A physical-memory source that answers the BIOS words of LPT1..LPT3 (0x408..0x40D) from the
// port list, read once at the first request; any note is written once to stderr. Other
// addresses cannot be read.
PhysicalMemorySource BiosWordsFromPortList(PortLister lister);

// The same, with the words and where they came from reported (LptWordsOrigin), and LPT1 and
// LPT2 taken from `named` (--lpt1, --lpt2: addresses only) where given.
struct PortListWords {
    PhysicalMemorySource read;
    LptOriginReport origin;
};
PortListWords PortListBiosWords(PortLister lister, const NamedPort named[2]);
