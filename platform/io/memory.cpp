#include "platform/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/messages.h"

namespace {

struct MemoryState {
    PhysicalMemorySource source = DevMemSource();
    bool warned = false;
};

MemoryState& State() {
    static MemoryState state;
    return state;
}

std::string LockdownNote() {
    FILE* f = std::fopen("/sys/kernel/security/lockdown", "r");
    if (f == nullptr) {
        return "";
    }
    char line[128] = {0};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The active mode is shown in brackets: "none [integrity] confidentiality".
    if (read && std::strstr(line, "[none]") == nullptr && std::strchr(line, '[') != nullptr) {
        return " (kernel lockdown is on, which forbids it)";
    }
    return "";
}

}  // namespace

PhysicalMemorySource DevMemSource(std::string devicePath) {
    return [devicePath](std::uint32_t address, void* dest, std::size_t count,
                        std::string* why) {
        const int fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            *why = "cannot open " + devicePath + ": " + std::strerror(err);
            if (err == EACCES || err == EPERM) {
                const std::string lockdown = LockdownNote();
                *why += lockdown.empty()
                            ? "; reading the BIOS data area needs root or CAP_SYS_RAWIO"
                            : lockdown;
            }
            return false;
        }
        const ssize_t got = ::pread(fd, dest, count, static_cast<off_t>(address));
        const int err = errno;
        ::close(fd);
        if (got != static_cast<ssize_t>(count)) {
            *why = "cannot read " + devicePath + " at " + std::to_string(address) + ": " +
                   (got < 0 ? std::strerror(err) : "short read");
            if (got < 0 && (err == EPERM || err == EACCES)) {
                *why += LockdownNote();
            }
            return false;
        }
        return true;
    };
}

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
