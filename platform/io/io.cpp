#include "platform/io.h"

#include <cstdio>
#include <cstring>

#include "platform/core/verbose.h"
#include "platform/io/port_backend.h"

namespace {

struct PortState {
    PortFactory factory;
    PortDecorator decorator;
    std::unique_ptr<PortBackend> port;
    std::uint16_t base = 0;
    bool warnedStray = false;
};

PortState& State() {
    static PortState state;
    return state;
}

void CopyReason(const std::string& text, char* reason, std::size_t reasonSize) {
    if (reason == nullptr || reasonSize == 0) {
        return;
    }
    std::snprintf(reason, reasonSize, "%s", text.c_str());
}

// An address that is not one of the open port's registers reaches no hardware: said once,
// since it can only come from a program fault.
void WarnStray(std::uint16_t port) {
    PortState& s = State();
    if (!s.warnedStray) {
        std::fprintf(stderr, "pinwork: port access at %Xh ignored: %s\n", port,
                     s.port ? "not a register of the open port" : "no port is open");
        s.warnedStray = true;
    }
}

}  // namespace

void SetPortFactory(PortFactory factory) {
    State().factory = std::move(factory);
}

void SetPortDecorator(PortDecorator decorator) {
    State().decorator = std::move(decorator);
}

void InstallPort(std::uint16_t base, std::unique_ptr<PortBackend> port) {
    PortState& s = State();
    s.port.reset();
    s.port = std::move(port);
    s.base = s.port ? base : 0;
    s.warnedStray = false;
}

std::uint16_t OpenPortBase() {
    return State().base;
}

int OpenPort(std::uint16_t base, char* reason, std::size_t reasonSize) {
    PortState& s = State();
    CopyReason("", reason, reasonSize);
    if (!s.factory) {
        CopyReason("no port backend has been set up", reason, reasonSize);
        return PORT_ERR_IO;
    }
    s.port.reset();  // a device held by a previous choice is released first
    s.base = 0;
    PortOpenResult opened = s.factory(base);
    if (!opened.port) {
        CopyReason(opened.reason, reason, reasonSize);
        return opened.status < 0 ? opened.status : PORT_ERR_IO;
    }
    if (s.decorator) {
        opened.port = s.decorator(std::move(opened.port));
    }
    InstallPort(base, std::move(opened.port));
    char note[64];
    std::snprintf(note, sizeof note, "the port at %Xh is open%s", base,
                  s.decorator ? ", its lines traced" : "");
    VerboseNote(note);
    return PORT_OK;
}

void ClosePort() {
    InstallPort(0, nullptr);
}

int outp(std::uint16_t port, std::uint8_t value) {
    PortState& s = State();
    if (s.port && port == s.base) {
        s.port->WriteData(value);
    } else if (s.port && port == static_cast<std::uint16_t>(s.base + 2)) {
        s.port->WriteControl(value);
    } else if (!(s.port && port == static_cast<std::uint16_t>(s.base + 1))) {
        WarnStray(port);  // the status register is read-only: a write there changes nothing
    }
    return value;
}

std::uint8_t inp(std::uint16_t port) {
    PortState& s = State();
    if (s.port && port == s.base) {
        return s.port->ReadData();
    }
    if (s.port && port == static_cast<std::uint16_t>(s.base + 1)) {
        return s.port->ReadStatus();
    }
    if (s.port && port == static_cast<std::uint16_t>(s.base + 2)) {
        return s.port->ReadControl();
    }
    WarnStray(port);
    return 0xFF;
}
