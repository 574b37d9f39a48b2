// The observers' base: every access reaches the inner port unchanged, the observer sees it
// after it is made with its operation, register and byte, and Release gives the inner port
// back untouched.
#include "platform/io/observed_port.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An inner port that logs what reaches it and answers each read with a byte of its own.
class ScriptPort final : public PortBackend {
public:
    // The log belongs to the test and must outlive the port.
    explicit ScriptPort(std::vector<std::string>* log) : log_(log) {}
    void WriteData(std::uint8_t v) override { log_->push_back("port data=" + std::to_string(v)); }
    std::uint8_t ReadData() override { return Read("data", 0x11); }
    std::uint8_t ReadStatus() override { return Read("status", 0x22); }
    void WriteControl(std::uint8_t v) override {
        log_->push_back("port control=" + std::to_string(v));
    }
    std::uint8_t ReadControl() override { return Read("control", 0x33); }

private:
    // The access is logged before its byte goes back, so this entry precedes whatever the caller
    // logs about the value.
    std::uint8_t Read(const char* reg, std::uint8_t value) {
        log_->push_back(std::string("port read ") + reg);
        return value;
    }
    std::vector<std::string>* log_;
};

// The base takes this class as its template argument and calls its Observe directly, so Observe
// needs no virtual declaration.
class LoggingObserver final : public ObservedPort<LoggingObserver> {
public:
    LoggingObserver(std::unique_ptr<PortBackend> inner, std::vector<std::string>* log)
        : ObservedPort(std::move(inner)), log_(log) {}

private:
    // Observe is private, so the base can call it only as a friend.
    friend class ObservedPort<LoggingObserver>;
    void Observe(PortOp op, SppRegister reg, std::uint8_t value) {
        log_->push_back("seen op " + std::to_string(static_cast<int>(op)) + " reg " +
                        std::to_string(static_cast<int>(reg)) + " value " +
                        std::to_string(value));
    }
    std::vector<std::string>* log_;
};

}  // namespace

TEST(ObservedPort, EachAccessPassesThroughAndIsSeenAfterItWithItsOperationAndRegister) {
    std::vector<std::string> log;
    // Port and observer write to the same log; that is what makes their order testable.
    LoggingObserver port(std::make_unique<ScriptPort>(&log), &log);
    port.WriteData(0xA5);
    EXPECT_EQ(port.ReadData(), 0x11);
    EXPECT_EQ(port.ReadStatus(), 0x22);
    port.WriteControl(0x0B);
    EXPECT_EQ(port.ReadControl(), 0x33);
    // The entries come in pairs, first the access at the inner port, then the observer's view of
    // it. Bytes are logged in decimal: 0xA5 is 165, 0x11 is 17. The five operations count from 0
    // to 4, while the register is 0 for data, 1 for status and 2 for control, so a read and a
    // write of data differ only in the operation.
    const std::vector<std::string> expected = {
        "port data=165",       "seen op 0 reg 0 value 165",
        "port read data",      "seen op 1 reg 0 value 17",
        "port read status",    "seen op 2 reg 1 value 34",
        "port control=11",     "seen op 3 reg 2 value 11",
        "port read control",   "seen op 4 reg 2 value 51",
    };
    EXPECT_EQ(log, expected);
}

TEST(ObservedPort, ReleaseGivesBackTheInnerPortAndItIsNoLongerObserved) {
    std::vector<std::string> log;
    auto inner = std::make_unique<ScriptPort>(&log);
    // Kept because `inner` is empty after the move; it proves that Release returns the same object
    // and not a wrapper.
    PortBackend* const raw = inner.get();
    LoggingObserver port(std::move(inner), &log);
    std::unique_ptr<PortBackend> back = port.Release();
    // An assertion that stops the test, since the next step uses the pointer.
    ASSERT_EQ(back.get(), raw);
    back->WriteData(1);
    // A single entry, with no "seen" line after it: the observer is out of the path.
    EXPECT_EQ(log, std::vector<std::string>{"port data=1"});
}
