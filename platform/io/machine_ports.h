// The machine's own ports: how this operating system reaches a real parallel port and where
// it keeps the list of ports. One implementation per system, chosen by the build:
// linux/linux_ports.cpp (ppdev or direct I/O, the BIOS data area through /dev/mem) and
// win/win_ports.cpp (the port-I/O driver's DLL, the ports from the Plug and Play registry).
#pragma once

#include <string>

#include "platform/io/kernel_ports.h"
#include "platform/memory.h"

// The built-in backends, or one that registered as a plug-in (platform/start/backend_plugin.h).
enum class PortBackendKind { kPpdev, kDirect, kPlugin };

// Sets the port factory and the physical-memory source for a real-port backend
// (kPpdev or kDirect), with the ports named for LPT1 and LPT2 at start (--lpt1, --lpt2).
void InstallMachinePorts(PortBackendKind kind, const NamedPort named[2]);

// Where physical-memory reads go before any option has chosen a source.
PhysicalMemorySource MachineMemorySource();

// What the real-port option (--direct-io) does on this system, for its help line.
const char* MachinePortsHelp();

// Whether this system has a kernel parallel-port list and device files for its ports
// (/proc/sys/dev/parport, /dev/parportN): true on Linux only.
bool MachineHasKernelPorts();

// The physical-memory source of the real backends: `primary` (normally /dev/mem), and where
// it cannot be read, the BIOS words of LPT1..LPT3 rebuilt from the kernel's parallel-port
// list under `procRoot` (/proc/sys/dev/parport), said once on stderr. Linux only.
PhysicalMemorySource BiosWordsWithKernelFallback(PhysicalMemorySource primary,
                                                 std::string procRoot);
