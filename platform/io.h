// Port input and output: the three registers of the chosen parallel port.
//
// OpenPort connects the engine to the port at a base address through the backend chosen at
// start-up (simulated bench, Linux ppdev, or direct x86 I/O). After that, outp and inp reach
// the port's data (base), status (base + 1) and control (base + 2) registers at once, in call
// order. Addresses outside those three are not passed to any hardware.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    PORT_OK = 0,
    PORT_ERR_NO_DRIVER = -1,      // no parport driver is loaded in the kernel
    PORT_ERR_NO_PORT = -2,        // the kernel has no port at this base address
    PORT_ERR_PERMISSION = -3,     // the user may not open the port's device
    PORT_ERR_BUSY = -4,           // another driver or process holds the port
    PORT_ERR_PRIVILEGE = -5,      // direct I/O refused: not root / no CAP_SYS_RAWIO / lockdown
    PORT_ERR_IO = -6,             // any other failure of the device
};

// Opens the port at `base`. On failure returns a negative PORT_ERR_* and puts a message that
// names the port, the reason and what to do into `reason` (always ended by a zero byte).
int OpenPort(std::uint16_t base, char* reason, std::size_t reasonSize);
// True when a read of the open port's control register gives the driver's copy of the last
// byte written rather than the port's own register (ppdev), so it proves nothing of the port.
bool ControlReadIsCopy();
// Releases the port; outp and inp then reach nothing. Also done at exit.
void ClosePort();

// Writes `value` to the register at `port`; returns `value`.
int outp(std::uint16_t port, std::uint8_t value);
// Reads the register at `port`; the byte read (0xFF where no register answers).
std::uint8_t inp(std::uint16_t port);
