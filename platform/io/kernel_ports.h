// The Linux kernel's list of parallel ports, as its parport driver publishes it under
// /proc/sys/dev/parport (parportN/base-addr, parportN/modes). Reading it is plain file access,
// built on every system; only a system whose MachineHasKernelPorts() is true has the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
