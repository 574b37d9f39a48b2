// An observer of the open port: a backend that owns the one it wraps, passes every register
// access to it unchanged and in order, and shows each access to its observer once it is made
// (a write after the byte went out, a read with the byte it returned), so that what the
// observer notes follows the port's own order. It makes no access of its own.
//
// The line trace (trace_port) and the bus view's recorder (platform/bus/bus_recorder) are
// the two. The observer is the class derived from ObservedPort<Derived>, reached without a
// virtual call, so that an access costs the inner port's call and the observer's note:
//
//     void Observe(PortOp op, SppRegister reg, std::uint8_t value);
//
// `op` and `reg` are constants at each call, so an observer that uses only one of them pays
// nothing for the other.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/io/port_backend.h"
#include "port/spp_lines.h"

// One port access as a logic analyzer on the connector would see it: which register, and
// whether the byte was written to it or read from it.
enum class PortOp : std::uint8_t { kDataWrite, kDataRead, kStatusRead, kControlWrite, kControlRead };

template <class Derived>
class ObservedPort : public PortBackend {
public:
    void WriteData(std::uint8_t value) final {
        inner_->WriteData(value);
        Note(PortOp::kDataWrite, SPP_DATA, value);
    }
    std::uint8_t ReadData() final { return Note(PortOp::kDataRead, SPP_DATA, inner_->ReadData()); }
    std::uint8_t ReadStatus() final {
        return Note(PortOp::kStatusRead, SPP_STATUS, inner_->ReadStatus());
    }
    void WriteControl(std::uint8_t value) final {
        inner_->WriteControl(value);
        Note(PortOp::kControlWrite, SPP_CONTROL, value);
    }
    std::uint8_t ReadControl() final {
        return Note(PortOp::kControlRead, SPP_CONTROL, inner_->ReadControl());
    }

    // The port inside, given back as it is: the observer is taken off.
    std::unique_ptr<PortBackend> Release() { return std::move(inner_); }

protected:
    explicit ObservedPort(std::unique_ptr<PortBackend> inner) : inner_(std::move(inner)) {}

    // The port inside, for what the observer reads of it as it is put on.
    PortBackend& inner() { return *inner_; }

private:
    std::uint8_t Note(PortOp op, SppRegister reg, std::uint8_t value) {
        static_cast<Derived*>(this)->Observe(op, reg, value);
        return value;
    }

    std::unique_ptr<PortBackend> inner_;
};
