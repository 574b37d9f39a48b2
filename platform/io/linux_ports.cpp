// The machine's ports on Linux: ppdev by default, direct I/O when asked, and the BIOS data
// area through /dev/mem with the kernel's port list where /dev/mem is closed.
#include "platform/io/machine_ports.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/verbose.h"
#include "platform/io/direct_port.h"
#include "platform/io/port_backend.h"
#include "platform/io/ppdev_port.h"

// The BIOS data area of a machine whose /dev/mem this user may not read (no root, or kernel
// lockdown): the words of LPT1 to LPT3 are rebuilt from the kernel's own port list. The BIOS
// numbers the legacy ports in the order it probes them, 3BCh, 378h, 278h, which is the order
// taken here; ports at other addresses (add-in cards) have no BIOS word.
PhysicalMemorySource BiosWordsWithKernelFallback(PhysicalMemorySource primary,
                                                 std::string procRoot) {
    return [primary = std::move(primary), procRoot = std::move(procRoot), noted = false](
               std::uint32_t address, void* dest, std::size_t count, std::string* why) mutable {
        if (primary(address, dest, count, why)) {
            return true;
        }
        constexpr std::uint32_t kFirstWord = 0x408;
        constexpr std::uint16_t kProbeOrder[] = {0x3BC, 0x378, 0x278};
        if (address < kFirstWord || address + count > kFirstWord + 6) {
            return false;
        }
        bool driver = false;
        const std::vector<KernelPort> ports = ListKernelPorts(procRoot, &driver);
        if (!driver) {
            *why += "; the kernel's parallel-port list is not there either";
            return false;
        }
        std::uint8_t words[6] = {0};
        int next = 0;
        for (std::uint16_t legacy : kProbeOrder) {
            for (const KernelPort& port : ports) {
                if (port.base == legacy && next < 3) {
                    words[2 * next] = static_cast<std::uint8_t>(legacy & 0xFF);
                    words[2 * next + 1] = static_cast<std::uint8_t>(legacy >> 8);
                    ++next;
                }
            }
        }
        std::memcpy(dest, words + (address - kFirstWord), count);
        if (!noted) {
            std::fprintf(stderr,
                         "%s: cannot read the BIOS data area (%s); LPT1 and LPT2 are taken "
                         "from the kernel's parallel-port list instead\n",
                         ProgramName(), why->c_str());
            noted = true;
        }
        return true;
    };
}

void InstallMachinePorts(PortBackendKind kind) {
    if (kind == PortBackendKind::kDirect) {
        VerboseNote("port backend: direct I/O, x86 in/out instructions after ioperm");
        SetPortFactory(OpenDirectPort);
    } else {
        VerboseNote("port backend: ppdev, /dev/parportN through the kernel's parport driver");
        SetPortFactory(OpenPpdevPort);
    }
    SetPhysicalMemorySource(
        BiosWordsWithKernelFallback(DevMemSource(), RealPpdevSystem().procRoot));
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
