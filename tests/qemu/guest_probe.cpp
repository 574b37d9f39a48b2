// pinwork-qemu-probe: the checks that need the backends side by side, run inside the
// emulated PC (never on a real machine: it writes to the port's registers directly, and it
// refuses to start where the kernel command line does not name a QEMU test scenario).
//
//   bios                        the BIOS words for LPT1 and LPT2, read through /dev/mem
//   registers ppdev|direct BASE  status, data latch and control read-back of one backend
//   cross BASE                  writes through one backend read back through the other
//   peek BASE                   the three registers, read through direct I/O
//   hold BASE                   opens the port through ppdev and keeps it until killed
//   as-user UID GID[,GROUP...] PROGRAM ARG...   runs PROGRAM as that user, without root
//
// Checks print "PINWORK-CHECK PASS name" or "PINWORK-CHECK FAIL name: what differed", the
// lines the QEMU test script looks for. QEMU's port (the fact every expectation rests on) is
// a data latch that reads back what was written, keeps control bits 0 to 5 and shows the
// status byte 0xD8 while nothing strobes it.
#include <grp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/linux/direct_port.h"
#include "platform/io/linux/ppdev_port.h"
#include "platform/memory.h"

namespace {

// QEMU's status register while its printer emulation is idle: the BUSY bit set (pin 11
// low, the port inverts it), ACK, SELECT and ERROR high, PAPER END low.
constexpr std::uint8_t kIdleStatus = 0xD8;
// Patterns that show a stuck, a swapped or an inverted data line.
constexpr std::uint8_t kDataPatterns[] = {0x00, 0xFF, 0x55, 0xAA, 0x01, 0x80, 0x3C};
// The control lines that parport_pc passes through PPWCONTROL: STROBE, AUTOFEED, INIT and
// SELECT IN. It keeps bit 4 (interrupt enable) to itself and turns bit 5 (direction) into a
// data_reverse call, so ppdev reaches bits 0 to 3 only.
constexpr std::uint8_t kPpdevControlMask = 0x0F;
// What QEMU keeps of a control write (bits 6 and 7 read as 1).
constexpr std::uint8_t kDirectControlMask = 0x3F;
// A control byte with INIT high and the STROBE bit clear (pin 1 high, no strobe): the lines
// at rest.
constexpr std::uint8_t kControlRest = 0x04;
// INIT low resets QEMU's printer: a strobe with SELECT IN set clears BUSY, and after that
// every status read toggles ACK until the reset.
constexpr std::uint8_t kControlInit = 0x00;

int failures = 0;

void Check(const std::string& name, bool ok, const std::string& detail) {
    if (ok) {
        std::printf("PINWORK-CHECK PASS %s\n", name.c_str());
    } else {
        std::printf("PINWORK-CHECK FAIL %s: %s\n", name.c_str(), detail.c_str());
        ++failures;
    }
}

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

bool ParseBase(const char* text, std::uint16_t* base) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value == 0 || value > 0xFFFF) {
        return false;
    }
    *base = static_cast<std::uint16_t>(value);
    return true;
}

std::unique_ptr<PortBackend> Open(const std::string& kind, std::uint16_t base) {
    PortOpenResult result = kind == "direct" ? OpenDirectPort(base) : OpenPpdevPort(base);
    if (!result.port) {
        std::printf("cannot open %s at %s: %s\n", kind.c_str(), Hex(base).c_str(),
                    result.reason.c_str());
    }
    return std::move(result.port);
}

int Bios() {
    const PhysicalMemorySource source = DevMemSource();
    std::uint16_t words[2] = {0, 0};
    std::string why;
    if (!source(0x408, words, sizeof words, &why)) {
        std::printf("cannot read the BIOS data area: %s\n", why.c_str());
        return 1;
    }
    std::printf("LPT1 %Xh LPT2 %Xh\n", words[0], words[1]);
    return 0;
}

// Puts QEMU's printer back to idle: status 0xD8 again.
void Rest(PortBackend& port) {
    port.WriteControl(kControlInit);
    port.WriteControl(kControlRest);
}

// The register behaviour of one backend against QEMU's port. `controlMask` is what of a
// control write the backend reads back.
void CheckRegisters(const std::string& name, PortBackend& port, std::uint8_t controlMask) {
    std::string faults;
    Rest(port);
    for (int i = 0; i < 2; ++i) {
        const std::uint8_t status = port.ReadStatus();
        if (status != kIdleStatus) {
            faults += " status " + Hex(status) + " (idle is " + Hex(kIdleStatus) + ")";
        }
    }
    for (std::uint8_t value : kDataPatterns) {
        port.WriteData(value);
        const std::uint8_t back = port.ReadData();
        if (back != value) {
            faults += " data " + Hex(value) + " read back " + Hex(back);
        }
    }
    // Each bit alone, all of them, and none: a stuck bit or a mask in the way shows.
    std::vector<std::uint8_t> controls = {0x00, controlMask};
    for (int bit = 0; bit < 6; ++bit) {
        if (controlMask & (1u << bit)) {
            controls.push_back(static_cast<std::uint8_t>(1u << bit));
        }
    }
    for (std::uint8_t value : controls) {
        port.WriteControl(value);
        const std::uint8_t back = port.ReadControl() & controlMask;
        if (back != value) {
            faults += " control " + Hex(value) + " read back " + Hex(back);
        }
    }
    Rest(port);
    Check(name, faults.empty(), faults);
}

int Registers(const std::string& kind, std::uint16_t base) {
    std::unique_ptr<PortBackend> port = Open(kind, base);
    if (!port) {
        Check(kind + "-registers", false, "the port did not open");
        return 1;
    }
    CheckRegisters(kind + "-registers", *port,
                   kind == "direct" ? kDirectControlMask : kPpdevControlMask);
    return failures ? 1 : 0;
}

void CheckData(const std::string& name, PortBackend& writer, PortBackend& reader) {
    std::string faults;
    for (std::uint8_t value : kDataPatterns) {
        writer.WriteData(value);
        const std::uint8_t back = reader.ReadData();
        if (back != value) {
            faults += " wrote " + Hex(value) + " read " + Hex(back);
        }
    }
    Check(name, faults.empty(), faults);
}

// Both backends on one port at once: ppdev claims it through the kernel, direct I/O only
// unlocks the registers, so neither keeps the other out.
int Cross(std::uint16_t base) {
    std::unique_ptr<PortBackend> ppdev = Open("ppdev", base);
    std::unique_ptr<PortBackend> direct = Open("direct", base);
    if (!ppdev || !direct) {
        Check("cross-open", false, "a backend did not open");
        return 1;
    }
    CheckData("data-ppdev-to-direct", *ppdev, *direct);
    CheckData("data-direct-to-ppdev", *direct, *ppdev);
    Rest(*ppdev);
    const std::uint8_t viaPpdev = ppdev->ReadStatus();
    const std::uint8_t viaDirect = direct->ReadStatus();
    Check("status-same", viaPpdev == viaDirect && viaDirect == kIdleStatus,
          "ppdev " + Hex(viaPpdev) + ", direct " + Hex(viaDirect));
    // parport_pc answers PPRCONTROL from its own copy of the register, so a control write
    // goes one way only: through ppdev to the hardware, seen there by direct I/O.
    std::string faults;
    for (unsigned value = 0; value <= kPpdevControlMask; ++value) {
        ppdev->WriteControl(static_cast<std::uint8_t>(value));
        const std::uint8_t back = direct->ReadControl() & kPpdevControlMask;
        if (back != value) {
            faults += " wrote " + Hex(value) + " read " + Hex(back);
        }
    }
    Rest(*ppdev);
    Check("control-ppdev-to-direct", faults.empty(), faults);
    return failures ? 1 : 0;
}

int Peek(std::uint16_t base) {
    std::unique_ptr<PortBackend> port = Open("direct", base);
    if (!port) {
        return 1;
    }
    // The four control lines apart: the kernel sets bit 4 (interrupt enable) for ppdev when
    // the port has an interrupt, and QEMU reads bits 6 and 7 as 1.
    const std::uint8_t control = port->ReadControl();
    std::printf("data %s status %s control %s (lines %s)\n", Hex(port->ReadData()).c_str(),
                Hex(port->ReadStatus()).c_str(), Hex(control).c_str(),
                Hex(control & kPpdevControlMask).c_str());
    return 0;
}

int Hold(std::uint16_t base) {
    std::unique_ptr<PortBackend> port = Open("ppdev", base);
    if (!port) {
        return 1;
    }
    std::printf("holding %s\n", Hex(base).c_str());
    std::fflush(stdout);
    // Until SIGTERM, whose default action ends the process; the kernel then releases the
    // claim as it closes the device.
    for (;;) {
        pause();
    }
}

// Drops root for good: supplementary groups first, then the group, then the user.
int AsUser(int argc, char** argv) {
    const uid_t uid = static_cast<uid_t>(std::atoi(argv[0]));
    std::vector<gid_t> groups;
    for (char* item = std::strtok(argv[1], ","); item; item = std::strtok(nullptr, ",")) {
        groups.push_back(static_cast<gid_t>(std::atoi(item)));
    }
    if (groups.empty() || setgroups(groups.size() - 1, groups.data() + 1) != 0 ||
        setgid(groups[0]) != 0 || setuid(uid) != 0) {
        std::perror("as-user");
        return 1;
    }
    if (argc < 3) {
        return 1;
    }
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}

// The guest's kernel command line names the scenario; no other machine's does. A stray
// outb on a real PC can hang it, so nothing runs anywhere else.
bool InsideTheEmulatedPc() {
    std::FILE* f = std::fopen("/proc/cmdline", "r");
    if (f == nullptr) {
        return false;
    }
    char line[1024] = {0};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "pinwork_scenario=") != nullptr;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pinwork-qemu-probe bios | registers ppdev|direct BASE | cross BASE | "
                 "peek BASE | hold BASE | as-user UID GID[,G...] "
                 "PROGRAM ARG...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!InsideTheEmulatedPc()) {
        std::fprintf(stderr, "pinwork-qemu-probe: runs only inside the QEMU test guest "
                             "(run_qemu_tests.sh boots it); it writes port registers\n");
        return 2;
    }
    std::uint16_t base = 0;
    const auto baseAt = [&](std::size_t i) {
        return args.size() == i + 1 && ParseBase(args[i].c_str(), &base);
    };
    if (args.size() == 1 && args[0] == "bios") {
        return Bios();
    }
    const bool kindGiven = args.size() >= 2 && (args[1] == "ppdev" || args[1] == "direct");
    if (kindGiven && args[0] == "registers" && baseAt(2)) {
        return Registers(args[1], base);
    }
    if (args.size() == 2 && baseAt(1)) {
        if (args[0] == "cross") return Cross(base);
        if (args[0] == "peek") return Peek(base);
        if (args[0] == "hold") return Hold(base);
    }
    if (args.size() >= 4 && args[0] == "as-user") {
        return AsUser(argc - 2, argv + 2);
    }
    return Usage();
}
