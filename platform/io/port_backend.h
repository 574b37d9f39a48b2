// The seam between the engine's port operations and whatever is behind them.
//
// Shaped after the kernel's parport operations: a backend is opened for one port and then
// passes register bytes raw in both directions. No backend inverts a bit: the inverted lines
// (status BUSY, control STROBE, AUTOFEED and SELECT IN) are the program's own business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class PortBackend {
public:
    virtual ~PortBackend() = default;
    virtual void WriteData(std::uint8_t value) = 0;
    virtual std::uint8_t ReadData() = 0;
    virtual std::uint8_t ReadStatus() = 0;
    virtual void WriteControl(std::uint8_t value) = 0;
    virtual std::uint8_t ReadControl() = 0;
};

// Result of trying to open a backend for a base address.
struct PortOpenResult {
    std::unique_ptr<PortBackend> port;  // null on failure
    int status = 0;                     // 0, or a negative PORT_ERR_* from io.h
    std::string reason;                 // on failure: the port, the reason and what to do
    // The control register reads back the driver's own copy of the last byte written, not
    // the port (ppdev: parport_pc answers PPRCONTROL from its soft copy).
    bool controlReadIsCopy = false;
};

// How a backend names the port in its messages: "LPT at 378h".
std::string PortLabel(std::uint16_t base);
// A refused open: no port, a negative PORT_ERR_* status and the reason.
PortOpenResult PortOpenFailure(int status, std::string reason);

// Makes a backend for a base address. The engine installs one at start-up from its options.
using PortFactory = std::function<PortOpenResult(std::uint16_t base)>;
void SetPortFactory(PortFactory factory);

// Wraps every backend that the factory opens (the line trace). Null for none.
using PortDecorator = std::function<std::unique_ptr<PortBackend>(std::unique_ptr<PortBackend>)>;
void SetPortDecorator(PortDecorator decorator);
// Adds an observer around whatever decorators are set (the bus view's recorder): it sees the
// accesses the program makes, in the same order as the ones inside it.
void AddPortDecorator(PortDecorator decorator);

// Replaces the open port's backend by what `change` makes of it, with no access to the port:
// an observer put on or taken off while the port stays open. Nothing when no port is open.
void ChangeOpenPort(const PortDecorator& change);

// Installs a backend directly for `base`, replacing any open one (used by tests and tools).
void InstallPort(std::uint16_t base, std::unique_ptr<PortBackend> port);
// The base address of the open port, 0 if none.
std::uint16_t OpenPortBase();
