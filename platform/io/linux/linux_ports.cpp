// The machine's ports on Linux: ppdev by default, direct I/O when asked, and the BIOS data
// area through /dev/mem with the kernel's port list where /dev/mem is closed.
#include "platform/io/machine_ports.h"

#include <string>

#include "platform/core/messages.h"
#include "platform/core/verbose.h"
#include "platform/io/linux/direct_port.h"
#include "platform/io/linux/ppdev_port.h"
#include "platform/io/port_backend.h"

// The BIOS data area of a machine whose /dev/mem this user may not read (no root, or kernel
// lockdown), or that records no port where the kernel has one (a PCIe card): LPT1 and LPT2
// are filled from the kernel's own port list (KernelBackedBiosWords).
PhysicalMemorySource BiosWordsWithKernelFallback(PhysicalMemorySource primary,
                                                 std::string procRoot) {
    const NamedPort none[2];
    return KernelBackedBiosWords(std::move(primary), std::move(procRoot), none).read;
}

void InstallMachinePorts(PortBackendKind kind, const NamedPort named[2]) {
    if (kind == PortBackendKind::kDirect) {
        VerboseNote("port backend: direct I/O, x86 in/out instructions after ioperm");
        SetPortFactory(OpenDirectPort);
    } else {
        VerboseNote("port backend: ppdev, /dev/parportN through the kernel's parport driver");
        SetPortFactory(OpenPpdevPort);
    }
    KernelBackedWords words = KernelBackedBiosWords(DevMemSource(), RealPpdevSystem().procRoot, named);
    SetPhysicalMemorySource(std::move(words.read), std::move(words.origin));
}

PhysicalMemorySource MachineMemorySource() {
    return DevMemSource();
}

const char* MachinePortsHelp() {
    return "reach the port with x86 in/out instructions instead of /dev/parportN (needs root "
           "or CAP_SYS_RAWIO)";
}

bool MachineHasKernelPorts() {
    return true;
}
