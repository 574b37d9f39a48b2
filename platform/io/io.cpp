#include "platform/io.h"

#include <cstdio>
#include <cstring>

#include "platform/core/messages.h"
#include "platform/core/verbose.h"
#include "platform/io/port_backend.h"

namespace {

// The open port as every outp and inp reaches it: constant-initialised, so an access costs
// no call and no initialisation check before the backend's own. It always equals the port
// and base of State() below.
struct OpenRegisters {
    PortBackend* port = nullptr;
    std::uint16_t base = 0;
};
constinit OpenRegisters gOpen;

struct PortState {
    PortFactory factory;
    PortDecorator decorator;
    std::unique_ptr<PortBackend> port;
    std::uint16_t base = 0;
    bool warnedStray = false;
    bool controlReadIsCopy = false;

    ~PortState() { gOpen = {}; }  // at exit: no access reaches the port as it is released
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
        std::fprintf(stderr, "%s: port access at %Xh ignored: %s\n", ProgramName(), port,
                     s.port ? "not a register of the open port" : "no port is open");
        s.warnedStray = true;
    }
}

}  // namespace

std::string PortLabel(std::uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "LPT at %Xh", base);
    return text;
}

PortOpenResult PortOpenFailure(int status, std::string reason) {
    PortOpenResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

void SetPortFactory(PortFactory factory) {
    State().factory = std::move(factory);
}

void SetPortDecorator(PortDecorator decorator) {
    State().decorator = std::move(decorator);
}

void AddPortDecorator(PortDecorator decorator) {
    PortDecorator inner = std::move(State().decorator);
    if (!inner) {
        State().decorator = std::move(decorator);
        return;
    }
    State().decorator = [inner = std::move(inner), outer = std::move(decorator)](
                            std::unique_ptr<PortBackend> port) { return outer(inner(std::move(port))); };
}

void ChangeOpenPort(const PortDecorator& change) {
    PortState& s = State();
    if (s.port && change) {
        s.port = change(std::move(s.port));
        // The registers' fast path must reach the port as it now is: the old object may be
        // wrapped (the accesses must pass through the wrapper) or gone.
        if (!s.port) s.base = 0;
        gOpen = {s.port.get(), s.base};
    }
}

void InstallPort(std::uint16_t base, std::unique_ptr<PortBackend> port) {
    PortState& s = State();
    s.port.reset();
    s.port = std::move(port);
    s.base = s.port ? base : 0;
    s.warnedStray = false;
    s.controlReadIsCopy = false;
    gOpen = {s.port.get(), s.base};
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
    gOpen = {};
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
    s.controlReadIsCopy = opened.controlReadIsCopy;
    char note[96];
    std::snprintf(note, sizeof note, "the port at %Xh is open%s", base,
                  s.decorator ? ", its accesses observed (trace, bus view, -vv)" : "");
    VerboseNote(note);
    return PORT_OK;
}

bool ControlReadIsCopy() {
    return State().port && State().controlReadIsCopy;
}

void ClosePort() {
    InstallPort(0, nullptr);
}

int outp(std::uint16_t port, std::uint8_t value) {
    const OpenRegisters open = gOpen;
    if (open.port && port == open.base) {
        open.port->WriteData(value);
    } else if (open.port && port == static_cast<std::uint16_t>(open.base + 2)) {
        open.port->WriteControl(value);
    } else if (!(open.port && port == static_cast<std::uint16_t>(open.base + 1))) {
        WarnStray(port);  // the status register is read-only: a write there changes nothing
    }
    return value;
}

std::uint8_t inp(std::uint16_t port) {
    const OpenRegisters open = gOpen;
    if (open.port && port == open.base) {
        return open.port->ReadData();
    }
    if (open.port && port == static_cast<std::uint16_t>(open.base + 1)) {
        return open.port->ReadStatus();
    }
    if (open.port && port == static_cast<std::uint16_t>(open.base + 2)) {
        return open.port->ReadControl();
    }
    WarnStray(port);
    return 0xFF;
}
