// Test support: a port backend that records every register access, in order, and either
// passes it on to an inner backend (the bench port, for instance) or plays a fake port whose
// status reads answer from a script.
//
// The log is shared, so a test keeps its handle after the backend itself has been handed to
// the engine with InstallPort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "app/state.h"
#include "platform/io/port_backend.h"

namespace pinwork_test {

enum class Access { kWriteData, kReadStatus, kWriteControl, kReadData, kReadControl };

struct PortAccess {
    Access kind;
    std::uint8_t value;  // the byte written, or the byte the read returned
    bool operator==(const PortAccess&) const = default;
};

inline const char* AccessName(Access kind) {
    switch (kind) {
        case Access::kWriteData: return "write data";
        case Access::kReadStatus: return "read status";
        case Access::kWriteControl: return "write control";
        case Access::kReadData: return "read data";
        case Access::kReadControl: return "read control";
    }
    return "?";
}

inline std::ostream& operator<<(std::ostream& out, const PortAccess& a) {
    static const char* hex = "0123456789ABCDEF";
    return out << AccessName(a.kind) << " 0x" << hex[a.value >> 4] << hex[a.value & 0x0F];
}

// What the recording port saw, and the script its status reads follow.
struct PortLog {
    std::vector<PortAccess> accesses;

    // Status script, used when set (also with an inner backend, which then sees no status
    // read). Called with the 0-based index of the status read and the fake port's data
    // latch; returns the byte the read yields.
    std::function<std::uint8_t(int index, std::uint8_t data)> status;
    int statusReads = 0;

    // Status reads answer `sequence` in turn, then `after` for ever.
    void ScriptStatus(std::vector<std::uint8_t> sequence, std::uint8_t after) {
        status = [seq = std::move(sequence), after](int index, std::uint8_t) {
            return static_cast<std::size_t>(index) < seq.size() ? seq[index] : after;
        };
    }

    void Clear() { accesses.clear(); }

    int Count(Access kind) const {
        int n = 0;
        for (const PortAccess& a : accesses) n += a.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<std::uint8_t> Values(Access kind) const {
        std::vector<std::uint8_t> out;
        for (const PortAccess& a : accesses) {
            if (a.kind == kind) out.push_back(a.value);
        }
        return out;
    }
    std::vector<std::uint8_t> DataWrites() const { return Values(Access::kWriteData); }
};

class RecordingPort : public PortBackend {
public:
    // Without an inner backend the port is a fake: data and control read back their last
    // write (0 at first), status reads answer the script or `idleStatus`.
    explicit RecordingPort(std::shared_ptr<PortLog> log,
                           std::unique_ptr<PortBackend> inner = nullptr,
                           std::uint8_t idleStatus = 0xFF)
        : log_(std::move(log)), inner_(std::move(inner)), idleStatus_(idleStatus) {}

    void WriteData(std::uint8_t value) override {
        data_ = value;
        if (inner_) inner_->WriteData(value);
        Record(Access::kWriteData, value);
    }
    std::uint8_t ReadData() override {
        return Record(Access::kReadData, inner_ ? inner_->ReadData() : data_);
    }
    std::uint8_t ReadStatus() override {
        const int index = log_->statusReads++;
        std::uint8_t value = idleStatus_;
        if (log_->status) {
            value = log_->status(index, data_);
        } else if (inner_) {
            value = inner_->ReadStatus();
        }
        return Record(Access::kReadStatus, value);
    }
    void WriteControl(std::uint8_t value) override {
        control_ = value;
        if (inner_) inner_->WriteControl(value);
        Record(Access::kWriteControl, value);
    }
    std::uint8_t ReadControl() override {
        return Record(Access::kReadControl, inner_ ? inner_->ReadControl() : control_);
    }

private:
    std::uint8_t Record(Access kind, std::uint8_t value) {
        log_->accesses.push_back({kind, value});
        return value;
    }

    std::shared_ptr<PortLog> log_;
    std::unique_ptr<PortBackend> inner_;
    std::uint8_t idleStatus_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
};

inline constexpr std::uint16_t kTestBase = 0x378;

// Puts the application record back to zero, installs `port` for `base` and chooses that
// port as the program's own selection would: LptBase, StatusPort, ControlPort, LptNumber 1.
inline void UsePort(std::unique_ptr<PortBackend> port, std::uint16_t base = kTestBase) {
    App = ApplicationState{};
    InstallPort(base, std::move(port));
    App.LptBase = base;
    App.StatusPort = static_cast<std::uint16_t>(base + 1);
    App.ControlPort = static_cast<std::uint16_t>(base + 2);
    App.LptNumber = 1;
}

// UsePort with a recording port in front of `inner` (or a fake port when null); returns
// the log.
inline std::shared_ptr<PortLog> UseRecordingPort(std::unique_ptr<PortBackend> inner = nullptr,
                                                 std::uint16_t base = kTestBase) {
    auto log = std::make_shared<PortLog>();
    UsePort(std::make_unique<RecordingPort>(log, std::move(inner)), base);
    return log;
}

}  // namespace pinwork_test
