// The direct I/O backend. Its register work is shown against a fake processor; the real one
// is only asked for permission, in a child process that has given up CAP_SYS_RAWIO, and no
// port instruction is ever executed on this machine.
#include "platform/io/linux/direct_port.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/io.h"
#include "temp_dir.h"

namespace {

using Log = std::vector<std::string>;

// Upper case without prefix or leading zeros: 0xD000 becomes "D000" and 0x0B becomes "B", which is
// how the expected logs are written.
std::string Hex(unsigned long v) {
    char text[16];
    std::snprintf(text, sizeof text, "%lX", v);
    return text;
}

// Logs each call as a line of text, so that one comparison of the log checks the calls, their
// arguments and their order together.
struct FakeProcessor {
    Log log;
    // 0 grants the ports; a refusal is a negative errno, as in -EPERM.
    int iopermResult = 0;
    std::string lockdownPath = "/nonexistent/lockdown";

    // The functions keep a pointer to this object, so it must outlive every port opened with them:
    // closing a port calls ioperm once more. `iopermResult` is looked up at each call, but
    // `lockdownPath` is copied here and has to be set beforehand.
    DirectIoSystem System() {
        DirectIoSystem s;
        s.ioperm = [this](unsigned long from, unsigned long count, int on) {
            log.push_back("ioperm " + Hex(from) + " " + std::to_string(count) + " " +
                          std::to_string(on));
            // A refusal applies to asking for the ports; giving them back answers 0 in any case.
            return on ? iopermResult : 0;
        };
        s.outb = [this](std::uint16_t port, std::uint8_t value) {
            log.push_back("out " + Hex(port) + " " + Hex(value));
        };
        s.inb = [this](std::uint16_t port) {
            log.push_back("in " + Hex(port));
            // The low byte of the address is the answer, so the value read shows which register
            // was asked: D001h gives 01h.
            return static_cast<std::uint8_t>(port & 0xFF);
        };
        s.lockdownPath = lockdownPath;
        return s;
    }
};

bool Mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// With the base at D000h, data is at D000h, status at D001h and control at D002h. The reads
// therefore expect 00h, 01h and 02h from the fake.
TEST(DirectPort, AsksForExactlyTheThreeRegistersAndReachesEachAtItsAddress) {
    FakeProcessor cpu;
    PortOpenResult opened = OpenDirectPortWith(cpu.System(), 0xD000);
    ASSERT_TRUE(opened.port) << opened.reason;
    EXPECT_EQ(cpu.log, (Log{"ioperm D000 3 1"}));  // opening touches no register
    opened.port->WriteData(0xA5);
    EXPECT_EQ(opened.port->ReadStatus(), 0x01);
    opened.port->WriteControl(0x0B);
    EXPECT_EQ(opened.port->ReadData(), 0x00);
    EXPECT_EQ(opened.port->ReadControl(), 0x02);
    // Destroying the port gives the permission back, which adds the last entry, the ioperm with 0,
    // to the log.
    opened.port.reset();
    EXPECT_EQ(cpu.log, (Log{"ioperm D000 3 1", "out D000 A5", "in D001", "out D002 B", "in D000",
                            "in D002", "ioperm D000 3 0"}));
}

// `err` is the positive errno with which ioperm fails. The reason must contain each text in
// `mentions` and none of those in `absent`.
struct RefusalCase {
    const char* what;
    int err;
    const char* lockdown;  // contents of the lockdown file, or null for none
    int status;
    std::vector<std::string> mentions;
    std::vector<std::string> absent;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.what;
}

class DirectPortRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DirectPortRefusal, GivesItsMessageAndNoPort) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    FakeProcessor cpu;
    cpu.iopermResult = -c.err;
    if (c.lockdown != nullptr) {
        cpu.lockdownPath = (dir.path() / "lockdown").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the backend reads it.
        std::ofstream(cpu.lockdownPath) << c.lockdown;
    }
    const PortOpenResult opened = OpenDirectPortWith(cpu.System(), 0x378);
    EXPECT_FALSE(opened.port);
    EXPECT_EQ(opened.status, c.status);
    // After a refusal no register is touched and nothing is given back, since nothing was granted.
    EXPECT_EQ(cpu.log, (Log{"ioperm 378 3 1"}));
    for (const std::string& text : c.mentions) {
        EXPECT_TRUE(Mentions(opened.reason, text)) << "'" << text << "' missing: " << opened.reason;
    }
    for (const std::string& text : c.absent) {
        EXPECT_FALSE(Mentions(opened.reason, text)) << "'" << text << "' in: " << opened.reason;
    }
}

// The kernel puts brackets round the lockdown mode in force. With "[none]" an EPERM is put down to
// the missing capability, with "[integrity]" to the lockdown, which refuses root as well. ENOSYS
// still counts as a matter of privilege, while another errno such as EINVAL gives PORT_ERR_IO and
// the system's own error text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectPortRefusal,
    ::testing::Values(
        RefusalCase{"NoPrivilege", EPERM, nullptr, PORT_ERR_PRIVILEGE,
                    {"LPT at 378h", "direct I/O refused", "root", "CAP_SYS_RAWIO", "--direct-io"},
                    {"lockdown"}},
        RefusalCase{"LockdownOff", EPERM, "[none] integrity confidentiality\n",
                    PORT_ERR_PRIVILEGE, {"CAP_SYS_RAWIO"}, {"lockdown"}},
        RefusalCase{"LockdownOn", EPERM, "none [integrity] confidentiality\n",
                    PORT_ERR_PRIVILEGE, {"LPT at 378h", "lockdown", "even to root"}, {}},
        RefusalCase{"NoIopermInTheKernel", ENOSYS, nullptr, PORT_ERR_PRIVILEGE,
                    {"LPT at 378h", "CONFIG_X86_IOPL_IOPERM", "--direct-io"}, {}},
        RefusalCase{"OtherFailure", EINVAL, nullptr, PORT_ERR_IO,
                    {"LPT at 378h", "ioperm failed", "Invalid argument"}, {}}),
    [](const auto& info) { return std::string(info.param.what); });

namespace {

// Removes CAP_SYS_RAWIO from this process's effective, permitted and inheritable sets.
bool DropRawIo() {
    // Version 3 of the interface spreads each set over two 32-bit words, hence two data elements.
    // The 0 means the calling process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // CAP_SYS_RAWIO is 17, which makes it bit 17 of word 0.
    const unsigned bit = 1u << (CAP_SYS_RAWIO % 32);
    auto& word = data[CAP_SYS_RAWIO / 32];
    word.effective &= ~bit;
    word.permitted &= ~bit;
    word.inheritable &= ~bit;
    // A process may lower its own capabilities without privilege, so this also succeeds for an
    // ordinary user, who does not have the bit.
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

TEST(DirectPort, RefusesWithoutCapSysRawioAndDoesNotCrash) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The capability is dropped in the child, so this process keeps its own, and a crash on
    // opening shows up as the child's signal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        std::string report;
        if (!DropRawIo()) {
            report = "capset failed: " + std::string(std::strerror(errno));
        } else {
            // Only the permission request: the backend executes no port instruction on open.
            const PortOpenResult opened = OpenDirectPort(0x378);
            report = std::to_string(opened.status) + "|" + opened.reason;
        }
        const ssize_t written = write(pipeFds[1], report.data(), report.size());
        // _exit leaves out the exit handlers and the buffers copied from the parent, which would
        // otherwise run or be written twice. Code 3 means that the report was not written whole.
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 3);
    }
    // The parent's copy of the write end must be closed, or the loop below would wait forever for
    // the end of the pipe.
    close(pipeFds[1]);
    std::string report;
    char buffer[512];
    // Read to the end before waitpid, so the child cannot be stuck on a full pipe while the parent
    // waits for it.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus)) << "the child died: signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    ASSERT_FALSE(report.rfind("capset failed", 0) == 0) << report;
    // The report is the status, a bar and the reason, so the part before the first bar is the
    // status.
    EXPECT_EQ(report.substr(0, report.find('|')), std::to_string(PORT_ERR_PRIVILEGE)) << report;
    EXPECT_TRUE(Mentions(report, "LPT at 378h: direct I/O refused")) << report;
    // Giving up a permission needs none, and a kernel without ioperm says ENOSYS to it.
    if (RealDirectIoSystem().ioperm(0x378, 3, 0) == -ENOSYS) {
        EXPECT_TRUE(Mentions(report, "CONFIG_X86_IOPL_IOPERM")) << report;
        GTEST_SKIP() << "this kernel has no ioperm at all: only its refusal was checked, not "
                        "the one for a missing CAP_SYS_RAWIO";
    }
    std::ifstream lockdown("/sys/kernel/security/lockdown");
    std::string mode;
    std::getline(lockdown, mode);
    // A file that is missing or unreadable leaves `mode` empty, which counts as no lockdown. The
    // expected reason depends on the machine the test runs on.
    const bool lockedDown = !mode.empty() && !Mentions(mode, "[none]");
    EXPECT_TRUE(Mentions(report, lockedDown ? "lockdown" : "CAP_SYS_RAWIO")) << report;
}
