// The Windows port backend: a port-I/O driver reached through its helper DLL.
//
// Windows lets no user program execute in/out on a port. The free port-I/O drivers install
// a kernel driver and ship a DLL that passes single port reads and writes to it:
// Inp32(port), Out32(port, value) and IsInpOutDriverOpen(). pinwork never bundles or links
// such a DLL: it is looked for by name when a port is opened, and its functions by name.
//
// This part decides what to do with what the loader found and is the same on every system;
// win/load_port_dll.cpp is the loader itself (LoadLibrary, GetProcAddress).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/io/port_backend.h"

// The DLL the 64-bit program loads. It comes with the port driver's package.
inline constexpr const char* kPortDllName = "inpoutx64.dll";

// The DLL's functions, and whatever keeps it loaded while they are in use.
struct PortDllFunctions {
    std::function<std::uint8_t(std::uint16_t port)> inp32;
    std::function<void(std::uint16_t port, std::uint8_t value)> out32;
    std::function<bool()> isDriverOpen;
    std::shared_ptr<void> module;
};

// Loads the DLL and looks its functions up. False, with the reason in *why (a missing DLL,
// or the name of a function it lacks), when it cannot.
using PortDllLoader = std::function<bool(PortDllFunctions* functions, std::string* why)>;

PortOpenResult OpenPortDllWith(const PortDllLoader& load, std::uint16_t base);

// The real loader and the backend on it (Windows builds only).
PortDllLoader RealPortDllLoader();
PortOpenResult OpenPortDll(std::uint16_t base);
