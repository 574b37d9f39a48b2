/*
 * Sends physical-memory reads to one replaceable source and remembers how the latest read of the
 * LPT1 and LPT2 words went. ReadFromPhysicalMemory records that outcome in the shared state, and
 * PhysicalMemoryLptOrigin answers from it unless the source brought its own report. Setting a new
 * source clears what was remembered of the old one.
 */
#include "platform/memory.h"

#include <cstdio>
#include <cstring>

#include "platform/core/messages.h"
#include "platform/io/machine_ports.h"
#include "port/spp_lines.h"

namespace {

struct MemoryState {
    PhysicalMemorySource source = MachineMemorySource();
    LptOriginReport origin;
    bool warned = false;
    bool lastReadFailed = false;  // of the port words, for a source that reports nothing
    std::string lastWhy;
};

// Built on first use, so a read made before any source is set still finds the machine's default.
MemoryState& State() {
    static MemoryState state;
    return state;
}

constexpr std::uint32_t kFirstLptWord = BIOS_LPT1_WORD;
constexpr std::uint32_t kEndLptWords = 0x40C;  // LPT1 and LPT2

}  // namespace

const char* LptSourceName(LptSource source) {
    switch (source) {
    case LptSource::kNone: return "none";
    case LptSource::kBios: return "bios";
    case LptSource::kKernel: return "kernel";
    case LptSource::kOption: return "option";
    case LptSource::kFixed: return "fixed";
    case LptSource::kBench: return "bench";
    case LptSource::kRegistry: return "registry";
    case LptSource::kAssumed: return "assumed";
    }
    return "none";
}

void SetPhysicalMemorySource(PhysicalMemorySource source, LptOriginReport origin) {
    MemoryState& s = State();
    s.source = std::move(source);
    s.origin = std::move(origin);
    s.warned = false;
    s.lastReadFailed = false;
    s.lastWhy.clear();
}

int ReadFromPhysicalMemory(std::uint32_t address, void* dest, std::uint32_t count) {
    MemoryState& s = State();
    std::string why;
    // Overlap with 408h..40Bh: 2 bytes at 40Ah count, 2 bytes at 40Ch (LPT3) do not, so a failure
    // elsewhere leaves the remembered outcome alone.
    const bool lptWords = address < kEndLptWords && address + count > kFirstLptWord;
    if (s.source && s.source(address, dest, count, &why)) {
        if (lptWords) s.lastReadFailed = false;
        return 1;
    }
    // On failure the caller gets zeros, which read as no port, even if the source had filled part
    // of the buffer.
    std::memset(dest, 0, count);
    if (why.empty()) why = "no physical-memory source";
    if (lptWords) {
        s.lastReadFailed = true;
        s.lastWhy = why;
    }
    if (!s.warned) {
        std::fprintf(stderr,
                     "%s: cannot read the BIOS data area (%s); ports recorded there are "
                     "shown as missing\n",
                     ProgramName(), why.c_str());
        s.warned = true;
    }
    return 0;
}

LptWordsOrigin PhysicalMemoryLptOrigin() {
    MemoryState& s = State();
    if (s.origin) return s.origin();
    LptWordsOrigin origin;
    origin.biosRead = !s.lastReadFailed;
    origin.biosFault = s.lastWhy;
    if (s.lastReadFailed) origin.source[0] = origin.source[1] = LptSource::kNone;
    return origin;
}
