// The ppdev backend against a fake of the kernel: a made-up /proc tree and /dev root in a
// temporary directory, and an ioctl layer that logs every call and fails where told to.
#include "platform/io/linux/ppdev_port.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/state.h"
#include "platform/io.h"
#include "port/spp.h"
#include "spi/spi.h"
#include "fake_ppdev_kernel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using pinwork_test::FakeKernel;
using pinwork_test::kFd;

// Two ports that the kernel numbered opposite to the BIOS: the BIOS's LPT1 at 378h is
// parport1, its LPT2 at 278h is parport0.
class Ppdev : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the same two-port tree and may delete or
    // extend it freely.
    void SetUp() override {
        // The first field of base-addr is the base in decimal: 632 is 278h and 888 is 378h. The
        // second field of parport1, 1912, is 778h, which must not be taken for the base.
        AddPort(0, "632\t0\n");
        AddPort(1, "888\t1912\n");
        // An entry without a port number, beside the numbered ones. Listing has to pass over it,
        // and it keeps proc from being empty once the ports are removed.
        fs::create_directories(dir.path() / "proc" / "default");
        fs::create_directories(dir.path() / "dev");
    }
    // The unnamed stream closes at the end of its statement, so the file is complete on disk
    // before a test opens or lists ports.
    void AddPort(int number, const std::string& baseAddr) {
        const fs::path p = dir.path() / "proc" / ("parport" + std::to_string(number));
        fs::create_directories(p);
        std::ofstream(p / "base-addr") << baseAddr;
    }
    PortOpenResult Open(std::uint16_t base) { return OpenPpdevPortWith(kernel.System(dir.path()), base); }

    TempDir dir;
    // A port writes to this log when it closes, so it must go before the fixture does. Tests hold
    // ports in local variables, which are destroyed first.
    FakeKernel kernel;
};

using Log = std::vector<std::string>;

}  // namespace

// 378h is 888 in decimal, which only parport1 lists. The 7 before each request is the descriptor
// that the fake open returned.
TEST_F(Ppdev, OpensTheDeviceWhoseBaseAddressMatchesClaimsItAndReleasesItOnClose) {
    PortOpenResult opened = Open(0x378);
    ASSERT_TRUE(opened.port) << opened.reason;
    EXPECT_EQ(opened.status, PORT_OK);
    EXPECT_EQ(kernel.log, (Log{"open parport1", "7 PPEXCL", "7 PPCLAIM"}));

    // Drops the opening calls so that the next comparison sees only what closing the port does:
    // the claim is given back while the descriptor is still open.
    kernel.log.clear();
    opened.port.reset();
    EXPECT_EQ(kernel.log, (Log{"7 PPRELEASE", "close 7"}));
    EXPECT_TRUE(kernel.warnings.empty());
}

TEST_F(Ppdev, SaysEachStepOfTheOpeningUpToTheOneThatFails) {
    // The returned port is a temporary, closed again at the end of this statement, so the second
    // opening below starts with nothing held.
    ASSERT_TRUE(Open(0x378).port);
    EXPECT_EQ(kernel.notes, (Log{"LPT at 378h: the kernel's port list has it as " +
                                     (dir.path() / "dev" / "parport1").string(),
                                 "LPT at 378h: opened " + (dir.path() / "dev" / "parport1").string(),
                                 "LPT at 378h: exclusive access granted (PPEXCL)",
                                 "LPT at 378h: port claimed (PPCLAIM)"}));

    kernel.notes.clear();
    // With the claim refused, the notes stop after the lookup, the open and the exclusive access,
    // three in all, and no line says the port was claimed.
    kernel.failures["PPCLAIM"] = EBUSY;
    EXPECT_FALSE(Open(0x378).port);
    ASSERT_EQ(kernel.notes.size(), 3u);
    EXPECT_EQ(kernel.notes.back(), "LPT at 378h: exclusive access granted (PPEXCL)");
}

// Choosing by number would take LPT2 for parport1. The address 278h, 632 in decimal, leads to
// parport0.
TEST_F(Ppdev, MatchesByAddressNotByNumber) {
    ASSERT_TRUE(Open(0x278).port);
    EXPECT_EQ(kernel.log.front(), "open parport0");
}

TEST_F(Ppdev, EachRegisterAccessIsOneIoctlWithTheByteRaw) {
    PortOpenResult opened = Open(0x378);
    ASSERT_TRUE(opened.port);
    kernel.log.clear();
    PortBackend& port = *opened.port;
    port.WriteData(0xA5);
    // 0x0B sets bits 0, 1 and 3, exactly the three control bits that the connector inverts, so a
    // backend that corrected for the inversion would log a value other than 11.
    port.WriteControl(0x0B);  // the inverted control bits pass as written
    EXPECT_EQ(port.ReadStatus(), 0x7F);  // BUSY not flipped
    kernel.dataLines = 0x5A;
    EXPECT_EQ(port.ReadData(), 0x5A);
    EXPECT_EQ(port.ReadControl(), 0x0B) << "the kernel's copy of the last PPWCONTROL";
    EXPECT_EQ(kernel.log, (Log{"7 PPWDATA 165", "7 PPWCONTROL 11", "7 PPRSTATUS", "7 PPRDATA",
                               "7 PPRCONTROL"}));
}

TEST_F(Ppdev, AFailingAccessIsReportedOnceAndAFailedReadGivesAllOnes) {
    PortOpenResult opened = Open(0x378);
    ASSERT_TRUE(opened.port);
    // Two different requests fail, yet one warning is expected: reporting is once per port, not
    // once per request. The first failure, PPRSTATUS, is the one named, and the later failures
    // stay silent.
    kernel.failures = {{"PPRSTATUS", EIO}, {"PPWDATA", EIO}};
    EXPECT_EQ(opened.port->ReadStatus(), 0xFF);
    opened.port->WriteData(0x01);
    EXPECT_EQ(opened.port->ReadStatus(), 0xFF);
    ASSERT_EQ(kernel.warnings.size(), 1u);
    EXPECT_NE(kernel.warnings[0].find("LPT at 378h"), std::string::npos) << kernel.warnings[0];
    EXPECT_NE(kernel.warnings[0].find("PPRSTATUS"), std::string::npos) << kernel.warnings[0];
}

// Records which register each access reached, in order, as the ioctl that serves it.
class AccessLog final : public PortBackend {
public:
    // Owns the wrapped backend but only borrows the log, which must outlive it. The test below
    // closes the port before its log goes out of scope.
    AccessLog(std::unique_ptr<PortBackend> inner, Log* log) : inner_(std::move(inner)), log_(log) {}
    void WriteData(std::uint8_t v) override { Note("PPWDATA"); inner_->WriteData(v); }
    std::uint8_t ReadData() override { Note("PPRDATA"); return inner_->ReadData(); }
    std::uint8_t ReadStatus() override { Note("PPRSTATUS"); return inner_->ReadStatus(); }
    void WriteControl(std::uint8_t v) override { Note("PPWCONTROL"); inner_->WriteControl(v); }
    std::uint8_t ReadControl() override { Note("PPRCONTROL"); return inner_->ReadControl(); }

private:
    // Called before the access is forwarded, so entry i here lines up with entry i of the kernel's
    // log.
    void Note(const char* request) { log_->push_back(request); }
    std::unique_ptr<PortBackend> inner_;
    Log* log_;
};

// A whole converter-mode tick through the engine: each register access is the one ioctl
// that does it and nothing else; no claim, mode query or read-back comes between.
TEST_F(Ppdev, AConverterTickMakesOneIoctlPerAccessAndNoOther) {
    PortOpenResult opened = Open(0x378);
    ASSERT_TRUE(opened.port);
    Log accesses;
    InstallPort(0x378, std::make_unique<AccessLog>(std::move(opened.port), &accesses));
    // App is shared by the whole program, so it is reset to keep state left by other tests out of
    // this tick. The status and control addresses are then set to base + 1 and base + 2.
    App = ApplicationState{};
    App.LptBase = 0x378;
    App.StatusPort = 0x379;
    App.ControlPort = 0x37A;
    // Cleared after opening and installing, so the log starts with the tick's first access.
    kernel.log.clear();
    kernel.status = 0x08;  // ERROR high: the ADC is ready at once

    InizailizeSpiBus(0x05);
    GetADC();
    SetDAC(1.0);
    ReadSppStatus(0);
    WriteSppControl(1, 0, 1, 0, 0);
    ClosePort();

    ASSERT_FALSE(accesses.empty());
    // The two extra entries come from ClosePort: the release and the close.
    ASSERT_EQ(kernel.log.size(), accesses.size() + 2) << "the tick, then the release";
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        const std::string& call = kernel.log[i];
        // The search starts past "7 " and cuts off the argument: "7 PPWDATA 165" becomes "7
        // PPWDATA". A read such as "7 PPRSTATUS" has no second space, so find gives npos and the
        // whole entry is compared.
        EXPECT_EQ(call.substr(0, call.find(' ', 2)), "7 " + accesses[i]) << "access " << i;
    }
    EXPECT_EQ(kernel.log[accesses.size()], "7 PPRELEASE");
}

struct OpenFailureCase {
    const char* what;
    const char* failingCall;  // in the fake kernel, or "" for none
    // The errno that failingCall fails with; unused when failingCall is empty.
    int err;
    std::uint16_t base;
    int status;
    std::vector<std::string> mentions;  // each must be in the message
    Log calls;                          // the kernel calls made, in order
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << c.what;
}

// Built on the fixture, so each case gets its own tree and fake kernel, and a failure set for one
// case cannot reach the next.
class PpdevOpenFailure : public Ppdev, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(PpdevOpenFailure, RefusesWithItsMessageAndLeavesNothingOpen) {
    const OpenFailureCase& c = GetParam();
    if (*c.failingCall != '\0') {
        kernel.failures[c.failingCall] = c.err;
    }
    const PortOpenResult opened = Open(c.base);
    EXPECT_FALSE(opened.port);
    EXPECT_EQ(opened.status, c.status);
    for (const std::string& text : c.mentions) {
        EXPECT_NE(opened.reason.find(text), std::string::npos)
            << "'" << text << "' missing from: " << opened.reason;
    }
    // An exact comparison, so it also proves what was not called: after a failed open nothing is
    // closed, and after a failed PPEXCL or PPCLAIM the descriptor is closed without a PPRELEASE,
    // as no claim was held.
    EXPECT_EQ(kernel.log, c.calls);
}

// The errno alone does not decide the status: ENXIO from PPCLAIM and EBUSY from PPEXCL both mean
// busy, while EINTR from PPCLAIM is a plain I/O error whose message carries the system's text. The
// last argument turns what into the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PpdevOpenFailure,
    ::testing::Values(
        OpenFailureCase{"NoPortAtTheAddress", "", 0, 0xD000, PORT_ERR_NO_PORT,
                        {"LPT at D000h", "no parallel port at D000h", "278h (/dev/parport0)",
                         "378h (/dev/parport1)"},
                        {}},
        OpenFailureCase{"DeviceNodeMissing", "open", ENOENT, 0x378, PORT_ERR_NO_DRIVER,
                        {"LPT at 378h", "ppdev", "sudo modprobe parport_pc ppdev"},
                        {"open parport1"}},
        OpenFailureCase{"PermissionDenied", "open", EACCES, 0x378, PORT_ERR_PERMISSION,
                        {"LPT at 378h", "permission denied", "group lp",
                         "sudo usermod -aG lp $USER", "log in again"},
                        {"open parport1"}},
        OpenFailureCase{"HeldByAnotherDriver", "PPCLAIM", ENXIO, 0x378, PORT_ERR_BUSY,
                        {"LPT at 378h", "busy", "lp", "cups", "another pinwork",
                         "sudo modprobe -r lp"},
                        {"open parport1", "7 PPEXCL", "7 PPCLAIM", "close 7"}},
        OpenFailureCase{"ExclusiveRefused", "PPEXCL", EBUSY, 0x278, PORT_ERR_BUSY,
                        {"LPT at 278h", "busy"},
                        {"open parport0", "7 PPEXCL", "close 7"}},
        OpenFailureCase{"OtherClaimFailure", "PPCLAIM", EINTR, 0x378, PORT_ERR_IO,
                        {"LPT at 378h", "PPCLAIM", "Interrupted"},
                        {"open parport1", "7 PPEXCL", "7 PPCLAIM", "close 7"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Ppdev, NoPortWhenTheDriverFoundNoneAndNoDriverWithoutTheParportDirectory) {
    // Only the numbered entries go. The proc directory itself remains, which is what tells "driver
    // loaded, no port" from "no driver".
    fs::remove_all(dir.path() / "proc" / "parport0");
    fs::remove_all(dir.path() / "proc" / "parport1");
    PortOpenResult opened = Open(0x378);
    EXPECT_EQ(opened.status, PORT_ERR_NO_PORT);
    for (const char* text : {"LPT at 378h", "the kernel has no parallel port at 378h",
                             "found none"}) {
        EXPECT_NE(opened.reason.find(text), std::string::npos) << opened.reason;
    }

    fs::remove_all(dir.path() / "proc");
    opened = Open(0x378);
    EXPECT_EQ(opened.status, PORT_ERR_NO_DRIVER);
    for (const char* text : {"LPT at 378h", "no parallel-port driver is loaded",
                             "sudo modprobe parport_pc ppdev"}) {
        EXPECT_NE(opened.reason.find(text), std::string::npos) << opened.reason;
    }
    // Both refusals come from the lookup alone, before any device is opened.
    EXPECT_TRUE(kernel.log.empty());
}

TEST_F(Ppdev, ListsWhatTheDriverFoundEachPortCanDo) {
    // Only parport1 gets a modes file. Its text is expected back without the newline, and parport0
    // gives an empty string.
    std::ofstream(dir.path() / "proc" / "parport1" / "modes") << "PCSPP,TRISTATE,COMPAT,EPP\n";
    bool found = false;
    const std::vector<KernelPort> ports = ListKernelPorts((dir.path() / "proc").string(), &found);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].modes, "");
    EXPECT_EQ(ports[1].modes, "PCSPP,TRISTATE,COMPAT,EPP");
}

TEST_F(Ppdev, ListsKernelPortsInNumberOrderSkippingWhatIsNoPort) {
    AddPort(10, "53248\t53256\n");  // a PCIe card at D000h
    // A base-addr that holds no number drops the port from the list instead of giving it base 0.
    AddPort(2, "garbage\n");
    fs::create_directories(dir.path() / "proc" / "parport3");  // no base-addr file
    fs::create_directories(dir.path() / "proc" / "parportx");
    bool found = false;
    const std::vector<KernelPort> ports = ListKernelPorts((dir.path() / "proc").string(), &found);
    EXPECT_TRUE(found);
    // Seven entries are in the directory; default, parport2, parport3 and parportx are dropped,
    // leaving 0, 1 and 10.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].number, 0);
    EXPECT_EQ(ports[0].base, 0x278);
    EXPECT_EQ(ports[1].number, 1);
    EXPECT_EQ(ports[1].base, 0x378);
    EXPECT_EQ(ports[2].number, 10);
    EXPECT_EQ(ports[2].base, 0xD000);
    EXPECT_EQ(ports[2].modes, "") << "no modes file: nothing known";

    // found is still true from the call before, so this also checks that a missing directory sets
    // it to false.
    ListKernelPorts((dir.path() / "nothing").string(), &found);
    EXPECT_FALSE(found);
}

// Against the real kernel, only where the machine has a port and the user names it: claiming
// a port makes the kernel write its control register, so it is never done by surprise.
TEST(PpdevRealPort, OpensAndReadsTheStatusOfTheNamedPort) {
    bool found = false;
    const std::vector<KernelPort> ports = ListKernelPorts("/proc/sys/dev/parport", &found);
    if (ports.empty()) {
        GTEST_SKIP() << "this machine has no kernel parallel port (/proc/sys/dev/parport lists "
                        "none)";
    }
    const char* named = std::getenv("PINWORK_TEST_PPDEV_BASE");
    if (named == nullptr) {
        GTEST_SKIP() << "set PINWORK_TEST_PPDEV_BASE to a port's base address (e.g. 0x378) to "
                        "claim it and read its status";
    }
    // Base 0 lets the prefix decide: "0x378" is hexadecimal, while a bare "378" is read as decimal
    // and means 17Ah.
    const auto base = static_cast<std::uint16_t>(std::strtoul(named, nullptr, 0));
    PortOpenResult opened = OpenPpdevPort(base);
    ASSERT_TRUE(opened.port) << opened.reason;
    const std::uint8_t status = opened.port->ReadStatus();
    // The status is printed, not checked, since it depends on what is attached. Without the int
    // cast the byte would print as a character.
    std::cout << "status of LPT at " << std::hex << base << "h: " << int(status) << "\n";
}
