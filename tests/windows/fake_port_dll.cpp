// Test support, Windows side: a stand-in for the port-I/O driver's DLL (inpoutx64.dll).
//
// It exports what pinwork-cli looks up by name (Inp32, Out32, IsInpOutDriverOpen), answers
// at 378h..37Ah with the simulated bench's port, ADC and DAC, so that a converter tick runs
// as on the bench, and records every access, one line each ("out 378 A5", "in 379 7F"), to
// the file named by PINWORK_FAKE_PORT_LOG. PINWORK_FAKE_DRIVER_CLOSED=1 makes it report a
// driver that is not open. Built with FAKE_PORT_WITHOUT_OUT32 it lacks Out32.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench.h"

namespace {

constexpr unsigned kBase = 0x378;

class Recorder {
public:
    Recorder() {
        const char* path = std::getenv("PINWORK_FAKE_PORT_LOG");
        if (path != nullptr && *path != '\0') file_ = std::fopen(path, "wb");
    }
    ~Recorder() {
        if (file_ != nullptr) std::fclose(file_);
    }
    void Note(const char* what, unsigned port, unsigned value) {
        if (file_ != nullptr) std::fprintf(file_, "%s %03X %02X\n", what, port, value);
    }

private:
    std::FILE* file_ = nullptr;
};

struct FakePort {
    bench::Board board;
    Recorder recorder;
};

FakePort& Fake() {
    static FakePort fake;
    return fake;
}

std::uint8_t Read(unsigned port) {
    bench::Board& b = Fake().board;
    switch (port) {
    case kBase: return b.ReadData();
    case kBase + 1: return b.ReadStatus();
    case kBase + 2: return b.ReadControl();
    default: return 0xFF;  // nothing answers
    }
}

[[maybe_unused]] void Write(unsigned port, std::uint8_t value) {
    bench::Board& b = Fake().board;
    if (port == kBase) b.WriteData(value);
    if (port == kBase + 2) b.WriteControl(value);
}

}  // namespace

extern "C" {

__declspec(dllexport) short WINAPI Inp32(short port) {
    const unsigned address = static_cast<unsigned short>(port);
    const std::uint8_t value = Read(address);
    Fake().recorder.Note("in", address, value);
    return value;
}

#ifndef FAKE_PORT_WITHOUT_OUT32
__declspec(dllexport) void WINAPI Out32(short port, short value) {
    const unsigned address = static_cast<unsigned short>(port);
    const auto byte = static_cast<std::uint8_t>(value & 0xFF);
    Fake().recorder.Note("out", address, byte);
    Write(address, byte);
}
#endif

__declspec(dllexport) BOOL WINAPI IsInpOutDriverOpen() {
    const char* closed = std::getenv("PINWORK_FAKE_DRIVER_CLOSED");
    return closed != nullptr && std::strcmp(closed, "1") == 0 ? FALSE : TRUE;
}

}  // extern "C"
