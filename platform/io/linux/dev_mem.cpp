// The machine's physical memory on Linux: /dev/mem, read-only.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/memory.h"

namespace {

// Returns text to append to an error, or an empty string when no lockdown can be shown: the file
// is missing or unreadable, nothing could be read from it, or [none] is the mode in brackets.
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

// The returned source keeps its own copy of the path and opens the device anew on each call, so no
// descriptor stays open between reads.
PhysicalMemorySource DevMemSource(std::string devicePath) {
    return [devicePath](std::uint32_t address, void* dest, std::size_t count,
                        std::string* why) {
        const int fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Kept at once: the string building and the fopen in LockdownNote below may change
            // errno.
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
        // The physical address is the file offset, so 0x408 reads from offset 1032, the decimal
        // form the error message shows.
        const ssize_t got = ::pread(fd, dest, count, static_cast<off_t>(address));
        // Saved before close can overwrite it.
        const int err = errno;
        ::close(fd);
        // A partial read is a failure too. It sets no errno, hence the fixed text for it.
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
