// Reads of physical memory, as the program uses them: the BIOS data area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Copies `count` bytes from physical address `address` to `dest`. Returns 1 when the bytes
// were copied. When physical memory cannot be read the destination is filled with zeros and
// 0 is returned; the reason is written once to stderr.
int ReadFromPhysicalMemory(std::uint32_t address, void* dest, std::uint32_t count);

// Where an address of the port table came from.
enum class LptSource {
    kNone,      // no address was found
    kBios,      // the BIOS data area's word
    kKernel,    // the kernel's parallel-port list, where the BIOS area records none or is closed
    kOption,    // named on the command line (--lpt1, --lpt2)
    kFixed,     // LPT3's fixed D000h
    kBench,     // the simulated bench's BIOS words
    kRegistry,  // the Plug and Play registry (Windows)
    kAssumed,   // the conventional 378h and 278h, assumed where the registry lists no port
};
// "none", "bios", "kernel", "option", "fixed", "bench", "registry", "assumed".
const char* LptSourceName(LptSource source);

// What the source of the BIOS words knows of the words of LPT1 and LPT2 it answers.
struct LptWordsOrigin {
    bool known = false;           // false: a plain memory image (the bench, a test)
    std::uint16_t word[2] = {0, 0};
    LptSource source[2] = {LptSource::kBios, LptSource::kBios};
    bool biosRead = true;         // the BIOS data area itself could be read
    std::string biosFault;        // why it could not
    bool kernelList = false;      // the system has a kernel port list to look at (Linux)
    bool kernelDriver = false;    // ... and it is there: a parallel-port driver is loaded
    std::string device[2];        // the kernel's device file of the port, where it has one
    std::string summary;          // for the selection panel: where the addresses came from
    std::string missing[2];       // for an entry left at 0: why, and what to do
};

// Where the reads come from. The default is the machine's own memory through /dev/mem.
using PhysicalMemorySource =
    std::function<bool(std::uint32_t address, void* dest, std::size_t count, std::string* why)>;
// What a source knows of the port words it answers; null for a plain memory image.
using LptOriginReport = std::function<LptWordsOrigin()>;
void SetPhysicalMemorySource(PhysicalMemorySource source, LptOriginReport origin = nullptr);
// The machine's memory through a memory device file (normally "/dev/mem"), opened read-only.
// Linux only: Windows gives programs no such file (see platform/io/port_list.h).
PhysicalMemorySource DevMemSource(std::string devicePath = "/dev/mem");

// Where the words of LPT1 and LPT2 came from, as the installed source reports it; for a plain
// source, whether its last read of them succeeded.
LptWordsOrigin PhysicalMemoryLptOrigin();
