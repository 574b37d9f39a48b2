// The `ports` command and the device-file port choice: the BIOS table beside the ports the
// kernel's parport driver has (/proc/sys/dev/parport/parportN: base address, modes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/args.h"
#include "platform/io/kernel_ports.h"
#include "platform/memory.h"

namespace cli {

// Where the kernel's port list is read (the real /proc tree unless a test puts a fake one).
void SetKernelPortRoot(std::string procRoot);
const std::string& KernelPortRoot();

struct PortsReport {
    std::uint16_t table[3] = {0, 0, 0};  // LPT1..LPT3 as port discovery finds them
    LptSource source[3] = {LptSource::kBios, LptSource::kBios, LptSource::kFixed};
    bool biosReadable = true;            // the BIOS data area could be read
    std::string biosFault;               // why it could not
    bool originKnown = false;            // a real machine's source (not the bench's words)
    std::string missing[2];              // LPT1, LPT2 with no address: why
    bool kernelListed = false;           // false on the simulated bench, which has no kernel
    bool kernelDriver = false;           // the kernel's parport driver is loaded
    std::vector<KernelPort> kernel;
};

// The three BIOS entries (filled into App.LptAddrTable) and, with `withKernel`, the
// kernel's list.
PortsReport GatherPorts(bool withKernel);
void PrintPortsReport(std::FILE* out, OutputFormat format, const PortsReport& report);

// The base address of /dev/parport`number` from the kernel's list. False, with the fault and
// what to do, when the kernel has no such port.
bool KernelPortBase(int number, std::uint16_t* base, std::string* error);

}  // namespace cli
