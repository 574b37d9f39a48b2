#include "platform/memory.h"

#include <cstdio>
#include <cstring>

#include "platform/core/messages.h"
#include "platform/io/machine_ports.h"

namespace {

struct MemoryState {
    PhysicalMemorySource source = MachineMemorySource();
    bool warned = false;
};

MemoryState& State() {
    static MemoryState state;
    return state;
}

}  // namespace

void SetPhysicalMemorySource(PhysicalMemorySource source) {
    MemoryState& s = State();
    s.source = std::move(source);
    s.warned = false;
}

int ReadFromPhysicalMemory(std::uint32_t address, void* dest, std::uint32_t count) {
    MemoryState& s = State();
    std::string why;
    if (s.source && s.source(address, dest, count, &why)) {
        return 1;
    }
    std::memset(dest, 0, count);
    if (!s.warned) {
        std::fprintf(stderr,
                     "%s: cannot read the BIOS data area (%s); ports recorded there are "
                     "shown as missing\n",
                     ProgramName(),
                     why.empty() ? "no physical-memory source" : why.c_str());
        s.warned = true;
    }
    return 0;
}
