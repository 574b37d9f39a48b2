#include "platform/io/linux/direct_port.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/core/verbose.h"
#include "platform/io.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Selects the real table in RealDirectIoSystem below; without it the refusing one is built.
#define PINWORK_HAVE_PORT_IO 1
#endif

namespace {

// The data, status and control registers: all the access this backend ever asks for.
constexpr unsigned long kRegisterCount = 3;

// The kernel's lockdown state reads like "none [integrity] confidentiality", the active
// mode in brackets. Under integrity or confidentiality lockdown ioperm is refused even to
// root.
bool LockdownActive(const std::string& path) {
    std::ifstream file(path);
    // Stays empty when the file cannot be opened or read, which counts as no lockdown, so the
    // caller then gives the advice about root and the capability.
    std::string text;
    std::getline(file, text);
    return !text.empty() && text.find("[none]") == std::string::npos &&
           text.find('[') != std::string::npos;
}

// Built only after ioperm has succeeded for these registers: the accesses below check nothing
// themselves and have no way to report a failure.
class DirectPort final : public PortBackend {
public:
    DirectPort(DirectIoSystem system, std::uint16_t base)
        : system_(std::move(system)), base_(base) {}
    // The last argument 0 takes back what the opening turned on with 1, over the same base and
    // count.
    ~DirectPort() override { system_.ioperm(base_, kRegisterCount, 0); }

    void WriteData(std::uint8_t value) override { system_.outb(base_, value); }
    std::uint8_t ReadData() override { return system_.inb(base_); }
    std::uint8_t ReadStatus() override { return system_.inb(Register(1)); }
    void WriteControl(std::uint8_t value) override { system_.outb(Register(2), value); }
    std::uint8_t ReadControl() override { return system_.inb(Register(2)); }

private:
    // Offset 1 is status and 2 is control: base 378h gives 379h and 37Ah. The sum is an int, so it
    // is cast back to a 16-bit port number.
    std::uint16_t Register(int offset) const { return static_cast<std::uint16_t>(base_ + offset); }

    DirectIoSystem system_;
    std::uint16_t base_;
};

}  // namespace

PortOpenResult OpenDirectPortWith(const DirectIoSystem& system, std::uint16_t base) {
    const std::string label = PortLabel(base);
    PortOpenResult result;
    // Nothing touches the port here: opening only asks the kernel for the three registers.
    const int rc = system.ioperm(base, kRegisterCount, 1);
    if (rc == 0) {
        VerboseNote(label + ": ioperm granted for its three registers");
        result.port = std::make_unique<DirectPort>(system, base);
        return result;
    }
    // Lockdown and a missing privilege both arrive as EPERM, so the lockdown file decides which
    // explanation the user gets.
    if (rc == -EPERM) {
        result.status = PORT_ERR_PRIVILEGE;
        result.reason = label + ": direct I/O refused: ";
        if (LockdownActive(system.lockdownPath)) {
            result.reason += "the kernel is in lockdown (" + system.lockdownPath +
                             "), which forbids direct port access even to root (Secure Boot "
                             "usually turns it on). Leave out --direct-io to use the port "
                             "through ppdev.";
        } else {
            result.reason += "it needs root or the capability CAP_SYS_RAWIO. Leave out "
                             "--direct-io to use the port through ppdev, which needs "
                             "neither.";
        }
        return result;
    }
    // ENOSYS: a build for another processor, or an x86 kernel built without ioperm
    // (CONFIG_X86_IOPL_IOPERM off), as some virtual machines' kernels are.
    result.status = rc == -ENOSYS ? PORT_ERR_PRIVILEGE : PORT_ERR_IO;
    result.reason = label + ": direct I/O refused: " +
                    (rc == -ENOSYS ? std::string("this system has no port I/O permission "
                                                 "(ioperm): it needs an x86 PC whose kernel "
                                                 "has CONFIG_X86_IOPL_IOPERM. Leave out "
                                                 "--direct-io to use the port through ppdev.")
                                   : std::string("ioperm failed: ") + std::strerror(-rc));
    return result;
}

DirectIoSystem RealDirectIoSystem() {
    DirectIoSystem system;
#ifdef PINWORK_HAVE_PORT_IO
    system.ioperm = [](unsigned long from, unsigned long count, int turnOn) {
        // Turns the -1 and errno of the C call into the table's single result, which
        // OpenDirectPortWith compares with -EPERM and -ENOSYS.
        return ::ioperm(from, count, turnOn) < 0 ? -errno : 0;
    };
    // The C library's outb takes the value first and the port second, the reverse of the table's
    // order.
    system.outb = [](std::uint16_t port, std::uint8_t value) { ::outb(value, port); };
    system.inb = [](std::uint16_t port) { return static_cast<std::uint8_t>(::inb(port)); };
#else
    // This refusal makes OpenDirectPortWith return before it builds a DirectPort; the two entries
    // below only keep the table complete.
    system.ioperm = [](unsigned long, unsigned long, int) { return -ENOSYS; };
    system.outb = [](std::uint16_t, std::uint8_t) {};
    system.inb = [](std::uint16_t) { return std::uint8_t{0xFF}; };
#endif
    return system;
}

PortOpenResult OpenDirectPort(std::uint16_t base) {
    return OpenDirectPortWith(RealDirectIoSystem(), base);
}
