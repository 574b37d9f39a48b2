// The direct I/O backend: x86 in/out instructions on the port's three registers, used only
// when the user asks for it (--direct-io). The process needs root or CAP_SYS_RAWIO, and a
// kernel in lockdown refuses it to everyone. Only the three registers are ever unlocked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/io/port_backend.h"

// The processor and kernel interface the backend uses, as a table so that tests can put a
// fake in its place.
struct DirectIoSystem {
    // ioperm(2): 0, or a negative errno (-ENOSYS where the build has no x86 port I/O).
    std::function<int(unsigned long from, unsigned long count, int turnOn)> ioperm;
    std::function<void(std::uint16_t port, std::uint8_t value)> outb;
    std::function<std::uint8_t(std::uint16_t port)> inb;
    std::string lockdownPath = "/sys/kernel/security/lockdown";
};

// The real interface: ioperm and the in/out instructions on x86, a refusal elsewhere.
DirectIoSystem RealDirectIoSystem();

PortOpenResult OpenDirectPortWith(const DirectIoSystem& system, std::uint16_t base);
PortOpenResult OpenDirectPort(std::uint16_t base);
