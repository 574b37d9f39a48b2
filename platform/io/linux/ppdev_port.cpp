/*
 * Reaches a parallel port through the kernel's ppdev device instead of touching its registers
 * directly. OpenPpdevPortWith looks the base address up in the kernel's port list, opens the
 * matching device node, then asks for exclusive use and claims the port, in that order. Success
 * hands the descriptor to a PpdevPort, which turns register accesses into ioctls and releases and
 * closes the device when destroyed. A failure at any step ends the opening with a status and
 * advice suited to that step. The system calls come from a PpdevSystem table, and their failures
 * travel as negative errno values.
 */
#include "platform/io/linux/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/core/messages.h"
#include "platform/core/verbose.h"
#include "platform/io.h"

// Folds errno into the result, so callers test the sign and pass the negated value to strerror.
int PpdevKernelIoctl(int fd, unsigned long request, void* arg) {
    const int rc = ::ioctl(fd, request, arg);
    return rc < 0 ? -errno : rc;
}

namespace {

// Writes the address the way the messages show it: 0x378 becomes "378h".
std::string HexAddress(std::uint16_t base) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", base);
    return text;
}

// One claimed /dev/parportN. Every register access is one ioctl; a failing one is reported
// once (the program looks at no result of a port write) and a failed read gives 0xFF, what
// a bus with nothing answering reads.
class PpdevPort final : public PortBackend {
public:
    // Takes over a descriptor that is already open and claimed; from here on the destructor is
    // what closes it.
    PpdevPort(PpdevSystem system, int fd, std::string label)
        : system_(std::move(system)), fd_(fd), label_(std::move(label)) {
        // With the real kernel interface the ioctl is made here, not through the table: a
        // register access is then the backend's call and the ioctl, nothing between.
        KernelIoctl* const* ioctl = system_.ioctl.target<KernelIoctl*>();
        // The target lookup gives null unless the table holds a plain function pointer of exactly
        // this type, so a lambda or another callable keeps kernel_ false and is called through the
        // table.
        kernel_ = ioctl != nullptr && *ioctl == &PpdevKernelIoctl;
    }

    ~PpdevPort() override {
        // Released while the descriptor is still open, since the request needs it. A failure here
        // is warned about like any other, and the close follows regardless.
        Call(PPRELEASE, nullptr, "PPRELEASE");
        system_.close(fd_);
    }

    void WriteData(std::uint8_t value) override { Write(PPWDATA, value, "PPWDATA"); }
    std::uint8_t ReadData() override { return Read(PPRDATA, "PPRDATA"); }
    std::uint8_t ReadStatus() override { return Read(PPRSTATUS, "PPRSTATUS"); }
    void WriteControl(std::uint8_t value) override { Write(PPWCONTROL, value, "PPWCONTROL"); }
    std::uint8_t ReadControl() override { return Read(PPRCONTROL, "PPRCONTROL"); }

private:
    // The single path for register accesses and the release, so the warn-once rule in Failed
    // covers them together. The name serves only the warning.
    bool Call(unsigned long request, void* arg, const char* name) {
        const int rc = kernel_ ? PpdevKernelIoctl(fd_, request, arg)
                               : system_.ioctl(fd_, request, arg);
        if (rc < 0) Failed(rc, name);
        return rc >= 0;
    }
    void Failed(int rc, const char* name) {
        // One flag for the whole port, not one per request: after a failed PPWDATA, a failed
        // PPRSTATUS is silent too.
        if (warned_) return;
        warned_ = true;
        system_.warn(label_ + ": " + name + " failed: " + std::strerror(-rc) +
                     " (further failures of this port are not reported)");
    }
    void Write(unsigned long request, std::uint8_t value, const char* name) {
        // ppdev takes the byte through a pointer, so the value is copied into a local that can be
        // pointed to.
        unsigned char byte = value;
        Call(request, &byte, name);
    }
    std::uint8_t Read(unsigned long request, const char* name) {
        unsigned char byte = 0;
        // The initial 0 is never returned for a failed call; the caller gets 0xFF instead.
        return Call(request, &byte, name) ? byte : 0xFF;
    }

    PpdevSystem system_;
    bool kernel_ = false;
    int fd_;
    std::string label_;
    bool warned_ = false;
};

// Joins the ports for the message about a wrong address, for example "378h (/dev/parport0), D010h
// (/dev/parport1)".
std::string AddressList(const std::vector<KernelPort>& ports) {
    std::string list;
    for (const KernelPort& p : ports) {
        list += (list.empty() ? "" : ", ") + HexAddress(p.base) + " (/dev/parport" +
                std::to_string(p.number) + ")";
    }
    return list;
}

// Takes err as the negative errno that the table's open returned. Permission and missing-device
// errors get a command that cures them; anything else shows the system's own text.
PortOpenResult OpenFailure(const std::string& label, const std::string& path, int err) {
    if (err == -EACCES || err == -EPERM) {
        return PortOpenFailure(PORT_ERR_PERMISSION,
                       label + ": permission denied opening " + path +
                           ". Add your user to group lp: sudo usermod -aG lp $USER, "
                           "then log in again.");
    }
    if (err == -ENOENT || err == -ENXIO || err == -ENODEV) {
        return PortOpenFailure(PORT_ERR_NO_DRIVER,
                       label + ": " + path + " is missing: the ppdev driver is not loaded. "
                               "Load it with: sudo modprobe parport_pc ppdev");
    }
    return PortOpenFailure(PORT_ERR_IO,
                           label + ": cannot open " + path + ": " + std::strerror(-err));
}

// PPEXCL or PPCLAIM refused. ppdev registers its device at the claim; an exclusive
// registration fails (ENXIO) while any other device is registered on the port, which the
// printer driver lp does for every port as soon as it is loaded.
PortOpenResult ClaimFailure(const std::string& label, const std::string& path,
                            const char* request, int err) {
    // EBUSY is treated like ENXIO: either way somebody else has the port, and the advice is the
    // same.
    if (err == -ENXIO || err == -EBUSY) {
        return PortOpenFailure(PORT_ERR_BUSY,
                       label + ": " + path + " is busy: another driver or program holds the "
                               "port (the printer driver lp, which a printer daemon such as "
                               "cups uses, or another pinwork). Close the other program; if "
                               "nothing prints to this port, unload lp: sudo modprobe -r lp");
    }
    return PortOpenFailure(PORT_ERR_IO, label + ": " + request + " on " + path +
                                    " failed: " + std::strerror(-err));
}

}  // namespace

// Opens the port in steps, each with its own failure status. Until the PpdevPort exists, this
// function owns the descriptor and must close it on each failing path.
PortOpenResult OpenPpdevPortWith(const PpdevSystem& system, std::uint16_t base) {
    const std::string label = PortLabel(base);
    bool driverLoaded = false;
    const std::vector<KernelPort> ports = ListKernelPorts(system.procRoot, &driverLoaded);
    // A missing list means no driver, which is a different fault from a driver that is loaded but
    // has found no port; the latter is handled below, where ports is empty.
    if (!driverLoaded) {
        return PortOpenFailure(PORT_ERR_NO_DRIVER,
                       label + ": no parallel-port driver is loaded. Load it with: "
                               "sudo modprobe parport_pc ppdev");
    }
    // Matches on the address, not the number. The list is in ascending number, so if two entries
    // had the same base the lower number would be taken.
    const auto match = std::find_if(ports.begin(), ports.end(),
                                    [base](const KernelPort& p) { return p.base == base; });
    if (match == ports.end()) {
        return PortOpenFailure(PORT_ERR_NO_PORT,
                       label + ": the kernel has no parallel port at " + HexAddress(base) +
                           (ports.empty()
                                ? "; its driver has found none. Check that the port is "
                                  "enabled in the BIOS setup or that its card is fitted."
                                : "; it has " + AddressList(ports) + ". Choose one of those."));
    }
    const std::string path = system.devRoot + "/parport" + std::to_string(match->number);
    // The table's note may be left empty, so it is tested before each call.
    auto note = [&system](const std::string& text) {
        if (system.note) system.note(text);
    };
    note(label + ": the kernel's port list has it as " + path);
    // Holds either a descriptor or a negative errno, which OpenFailure takes as it is.
    const int fd = system.open(path);
    if (fd < 0) {
        return OpenFailure(label, path, fd);
    }
    note(label + ": opened " + path);
    // The order matters: PPEXCL only marks the coming registration as exclusive, and that
    // registration happens at PPCLAIM, so asking afterwards would be too late.
    const struct {
        unsigned long request;
        const char* name;
    } claim[] = {{PPEXCL, "PPEXCL"}, {PPCLAIM, "PPCLAIM"}};
    for (const auto& step : claim) {
        const int rc = system.ioctl(fd, step.request, nullptr);
        if (rc < 0) {
            // No PPRELEASE is needed here, as a failure at either step means the port was not
            // claimed.
            system.close(fd);
            return ClaimFailure(label, path, step.name, rc);
        }
        note(label + (step.request == PPEXCL ? ": exclusive access granted (PPEXCL)"
                                             : ": port claimed (PPCLAIM)"));
    }
    PortOpenResult result;
    // The port gets its own copy of the table, so it does not depend on the caller's staying
    // alive.
    result.port = std::make_unique<PpdevPort>(system, fd, label);
    // Tells the caller that a control read gives back what was last written, not the level of the
    // pins.
    result.controlReadIsCopy = true;  // parport_pc's read_control returns its soft copy
    return result;
}

PpdevSystem RealPpdevSystem() {
    PpdevSystem system;
    system.open = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    };
    // Must stay the bare function pointer: wrapped in a lambda it would still work, but PpdevPort
    // would no longer recognise it and would go through the table for each access.
    system.ioctl = &PpdevKernelIoctl;
    system.close = [](int fd) { return ::close(fd) < 0 ? -errno : 0; };
    system.warn = [](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(), message.c_str());
    };
    system.note = VerboseNote;
    return system;
}

// Has the one-argument form that SetPortFactory is given; a new table is built for each opening.
PortOpenResult OpenPpdevPort(std::uint16_t base) {
    return OpenPpdevPortWith(RealPpdevSystem(), base);
}
