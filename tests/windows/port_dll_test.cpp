// The port backend through the port-I/O driver's DLL, with a fake loader in place of
// LoadLibrary: what it does with the DLL's functions and how it refuses.
#include "platform/io/port_dll.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/io.h"

namespace {

// Stands in for the driver's DLL with three function objects that log register accesses as text,
// so that a test can open a port through OpenPortDllWith and compare the log with the accesses it
// expects. A read returns a value computed from the address, which shows both which register was
// asked and that the byte came back unaltered. The function objects keep a pointer to the FakeDll,
// so it has to outlive a port opened from it and must not be moved meanwhile.
struct FakeDll {
    std::vector<std::string> log;
    bool driverOpen = true;

    PortDllLoader Loader() {
        return [this](PortDllFunctions* f, std::string*) {
            f->inp32 = [this](std::uint16_t port) {
                log.push_back(Entry("in", port, port & 0xFF));
                // The low address byte XOR 0x5A differs for each register: port D011 gives 0x11 ^
                // 0x5A = 0x4B. The log entry above holds the plain low byte, 11, not this result.
                return static_cast<std::uint8_t>((port & 0xFF) ^ 0x5A);
            };
            f->out32 = [this](std::uint16_t port, std::uint8_t value) {
                log.push_back(Entry("out", port, value));
            };
            f->isDriverOpen = [this] { return driverOpen; };
            return true;
        };
    }
    static std::string Entry(const char* what, unsigned port, unsigned value) {
        char text[32];
        std::snprintf(text, sizeof text, "%s %X %02X", what, port, value);
        return text;
    }
};

bool Mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(PortDll, ReachesTheThreeRegistersAtTheBaseRaw) {
    FakeDll dll;
    PortOpenResult opened = OpenPortDllWith(dll.Loader(), 0xD010);
    ASSERT_NE(opened.port, nullptr) << opened.reason;
    opened.port->WriteData(0xA5);
    opened.port->WriteControl(0x0B);
    // 0x4B has to come through with no bit inverted, and likewise 0x12 ^ 0x5A = 0x48 from the
    // control register below.
    EXPECT_EQ(opened.port->ReadStatus(), 0x11 ^ 0x5A);
    EXPECT_EQ(opened.port->ReadData(), 0x10 ^ 0x5A);
    EXPECT_EQ(opened.port->ReadControl(), 0x12 ^ 0x5A);
    const std::vector<std::string> expected = {"out D010 A5", "out D012 0B", "in D011 11",
                                               "in D010 10", "in D012 12"};
    EXPECT_EQ(dll.log, expected);
}

TEST(PortDll, AMissingDllIsRefusedNamingItAndWhereItComesFrom) {
    const PortOpenResult opened = OpenPortDllWith(
        [](PortDllFunctions*, std::string* why) {
            *why = "error 126: Module not found";
            return false;
        },
        0x378);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_EQ(opened.status, PORT_ERR_NO_DRIVER);
    for (const char* part : {"LPT at 378h", "inpoutx64.dll", "error 126: Module not found",
                             "port-I/O driver", "beside pinwork-cli.exe"}) {
        EXPECT_TRUE(Mentions(opened.reason, part)) << part << " not in: " << opened.reason;
    }
}

TEST(PortDll, AClosedDriverIsRefusedAndNoRegisterIsTouched) {
    FakeDll dll;
    dll.driverOpen = false;
    const PortOpenResult opened = OpenPortDllWith(dll.Loader(), 0x278);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_EQ(opened.status, PORT_ERR_PRIVILEGE);
    EXPECT_TRUE(Mentions(opened.reason, "LPT at 278h")) << opened.reason;
    EXPECT_TRUE(Mentions(opened.reason, "not open")) << opened.reason;
    EXPECT_TRUE(Mentions(opened.reason, "administrator")) << opened.reason;
    // The fake logs reads and writes but not the driver query, so an empty log shows that the
    // refusal came without a register access.
    EXPECT_TRUE(dll.log.empty());
}

TEST(PortDll, TheEngineReachesTheDllThroughOpenPort) {
    FakeDll dll;
    // The factory holds a reference to the local dll, so it has to be reset before the test
    // returns.
    SetPortFactory([&dll](std::uint16_t base) { return OpenPortDllWith(dll.Loader(), base); });
    char reason[256];
    ASSERT_EQ(OpenPort(0x378, reason, sizeof reason), PORT_OK) << reason;
    outp(0x378, 0x42);
    // The result is dropped because only the log entry counts; its 79 is the low byte of 379h.
    inp(0x379);
    outp(0x379, 0x01);  // the status register is read-only: nothing is passed on
    ClosePort();
    SetPortFactory(nullptr);
    const std::vector<std::string> expected = {"out 378 42", "in 379 79"};
    EXPECT_EQ(dll.log, expected);
}

}  // namespace
