/*
 * Checks the port functions against backends from a factory that the test installs, so no hardware
 * is touched. OpenPort takes a backend from the factory and passes it through the decorator, if
 * one is set; outp and inp then reach its registers at base, base + 1 and base + 2. The backend
 * logs each access and its own destruction, which shows both what was reached and when a port was
 * released. Port, factory and decorator outlive a single test, so the fixture resets them.
 */
#include "platform/io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io/port_backend.h"

namespace {

// A port that logs the register each access reaches.
class LogPort : public PortBackend {
public:
    explicit LogPort(std::vector<std::string>* log) : log_(log) {}
    // Logging from the destructor is what lets a test see the moment of release.
    ~LogPort() override { log_->push_back("closed"); }
    void WriteData(std::uint8_t v) override { log_->push_back("data=" + std::to_string(v)); }
    // Each register answers with its own byte, so a read sent to the wrong one shows in the value
    // as well as in the log.
    std::uint8_t ReadData() override { log_->push_back("read data"); return 0x11; }
    std::uint8_t ReadStatus() override { log_->push_back("read status"); return 0x22; }
    void WriteControl(std::uint8_t v) override { log_->push_back("control=" + std::to_string(v)); }
    std::uint8_t ReadControl() override { log_->push_back("read control"); return 0x33; }

private:
    std::vector<std::string>* log_;
};

class PortIo : public ::testing::Test {
protected:
    void TearDown() override {
        // Done while `log` still exists, because the destructor of an open LogPort writes to it.
        ClosePort();
        SetPortFactory(nullptr);
        SetPortDecorator(nullptr);
    }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(PortIo, RoutesTheThreeRegistersOfTheOpenPort) {
    SetPortFactory([this](std::uint16_t) {
        PortOpenResult r;
        r.port = std::make_unique<LogPort>(&log);
        return r;
    });
    char reason[64];
    ASSERT_EQ(OpenPort(0xD000, reason, sizeof reason), PORT_OK);
    EXPECT_EQ(OpenPortBase(), 0xD000);
    outp(0xD000, 0xA5);
    outp(0xD002, 0x04);
    EXPECT_EQ(inp(0xD001), 0x22);
    EXPECT_EQ(inp(0xD000), 0x11);
    EXPECT_EQ(inp(0xD002), 0x33);
    outp(0xD001, 0x55);     // status is read-only
    outp(0x378, 0x01);      // not this port
    // An address outside the open port reads as 0xFF. The log below has no entry for this read or
    // the two writes above it.
    EXPECT_EQ(inp(0x379), 0xFF);
    EXPECT_EQ(log, (std::vector<std::string>{"data=165", "control=4", "read status", "read data",
                                             "read control"}));
    ClosePort();
    EXPECT_EQ(log.back(), "closed");
    outp(0xD000, 0x01);
    EXPECT_EQ(log.back(), "closed") << "nothing is reached after the port is closed";
}

TEST_F(PortIo, AFailedOpenReportsTheBackendsReasonAndLeavesNoPort) {
    SetPortFactory([](std::uint16_t) {
        PortOpenResult r;
        // No port is set in this result, only a status and a reason; OpenPort returns the one and
        // copies the other into the caller's buffer.
        r.status = PORT_ERR_BUSY;
        r.reason = "LPT at 378h is busy";
        return r;
    });
    char reason[64];
    EXPECT_EQ(OpenPort(0x378, reason, sizeof reason), PORT_ERR_BUSY);
    EXPECT_STREQ(reason, "LPT at 378h is busy");
    EXPECT_EQ(OpenPortBase(), 0);
}

TEST_F(PortIo, ReopeningReleasesThePreviousPortFirstAndTheDecoratorWrapsEachOpen) {
    int opened = 0;
    SetPortFactory([&](std::uint16_t) {
        ++opened;
        PortOpenResult r;
        r.port = std::make_unique<LogPort>(&log);
        return r;
    });
    int wrapped = 0;
    SetPortDecorator([&](std::unique_ptr<PortBackend> inner) {
        ++wrapped;
        return inner;
    });
    char reason[64];
    ASSERT_EQ(OpenPort(0x378, reason, sizeof reason), PORT_OK);
    ASSERT_EQ(OpenPort(0x278, reason, sizeof reason), PORT_OK);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(wrapped, 2);
    // Exactly one "closed": the second open released the port at 378h, and the one at 278h is
    // still open.
    EXPECT_EQ(log, std::vector<std::string>{"closed"});
    EXPECT_EQ(OpenPortBase(), 0x278);
}

TEST_F(PortIo, WithoutABackendOpeningFailsClearly) {
    char reason[64];
    // No factory is set here. The test asks only for a negative status and some text, not for a
    // particular code or wording.
    EXPECT_LT(OpenPort(0x378, reason, sizeof reason), 0);
    EXPECT_NE(std::string(reason), "");
}
