// Loading the port-I/O driver's DLL on Windows.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/io/port_dll.h"

namespace {

// The DLL's functions as it exports them (WINAPI: stdcall on 32-bit Windows, the one
// calling convention on 64-bit Windows).
using Inp32Fn = short(WINAPI*)(short port);
using Out32Fn = void(WINAPI*)(short port, short value);
using IsOpenFn = BOOL(WINAPI*)();

std::string SystemMessage(DWORD error) {
    char text[256] = {0};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    char code[32];
    std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
    return message.empty() ? code : std::string(code) + ": " + message;
}

// GetProcAddress gives a FARPROC; the cast through void* to the real type is how a function
// found by name is called.
template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

PortDllLoader RealPortDllLoader() {
    return [](PortDllFunctions* f, std::string* why) {
        // Only the program's own folder and the system folder are searched: never the
        // current directory or PATH, where anyone could have put a DLL of that name.
        HMODULE module = LoadLibraryExA(
            kPortDllName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) {
            *why = "it is neither in the program's folder nor in the system folder (" +
                   SystemMessage(GetLastError()) + ")";
            return false;
        }
        std::shared_ptr<void> keep(module, [](void* m) { FreeLibrary(static_cast<HMODULE>(m)); });
        const auto inp = Lookup<Inp32Fn>(module, "Inp32");
        const auto out = Lookup<Out32Fn>(module, "Out32");
        const auto isOpen = Lookup<IsOpenFn>(module, "IsInpOutDriverOpen");
        const char* missing = inp == nullptr ? "Inp32" : out == nullptr ? "Out32"
                              : isOpen == nullptr ? "IsInpOutDriverOpen" : nullptr;
        if (missing != nullptr) {
            *why = std::string("the DLL found has no function ") + missing +
                   ", so it is not the port driver's DLL";
            return false;
        }
        f->inp32 = [inp](std::uint16_t port) {
            return static_cast<std::uint8_t>(inp(static_cast<short>(port)) & 0xFF);
        };
        f->out32 = [out](std::uint16_t port, std::uint8_t value) {
            out(static_cast<short>(port), static_cast<short>(value));
        };
        f->isDriverOpen = [isOpen] { return isOpen() != FALSE; };
        f->module = std::move(keep);
        return true;
    };
}

PortOpenResult OpenPortDll(std::uint16_t base) {
    return OpenPortDllWith(RealPortDllLoader(), base);
}
