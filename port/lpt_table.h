// The port table's addresses as the machine records them: the BIOS words of LPT1 and LPT2
// read from physical memory, LPT3 at its fixed address, and what the memory source says of
// where they came from. Shared by the panel program's port discovery and pinwork-cli.
#pragma once

#include <string>

// The address of LPT1, LPT2 or LPT3 (index 0, 1, 2) as the BIOS data area records it;
// LPT3 is always 0xD000.
unsigned short LptAddrFromBios(int index);
// The selection panel's hint line: where the addresses came from and, when a port has none,
// why. Empty where the memory source says nothing of it (the bench).
std::string LptAddrHint();
// For LPT1 or LPT2 (index 0, 1) with no address: why, and what to do; empty when unknown.
std::string MissingLptReason(int index);
