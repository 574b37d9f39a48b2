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

// Where the reads come from. The default is the machine's own memory through /dev/mem.
using PhysicalMemorySource =
    std::function<bool(std::uint32_t address, void* dest, std::size_t count, std::string* why)>;
void SetPhysicalMemorySource(PhysicalMemorySource source);
// The machine's memory through a memory device file (normally "/dev/mem"), opened read-only.
// Linux only: Windows gives programs no such file (see platform/io/port_list.h).
PhysicalMemorySource DevMemSource(std::string devicePath = "/dev/mem");
