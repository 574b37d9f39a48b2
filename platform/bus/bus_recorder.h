// The bus recorder: a decorator on the port backend that keeps the most recent port accesses
// in a ring, for the bus view to draw and decode. It only observes: every access passes to
// the backend unchanged and in order, and the recorder itself makes no access of its own.
//
// The recorder is on the port only while it records (the bus view is open): then it costs
// one store per access; closed, the port is exactly as it would be without it.
//
// Threads: none of it is locked or atomic. A recorder and every port it is put on belong to
// the one thread that makes the port accesses, and the bus view must read it on that same
// thread. In pinwork that is the GUI thread: the panels' callbacks and timer ticks make the
// accesses, the engine marks the ticks as it delivers them, and the view starts and stops
// the recorder from its show and hide events and reads it from its refresh timer, all on the
// GUI thread between events, so no read ever meets a write. pinwork-cli puts no recorder on
// its port. What is not safe: Record, MarkTick and SetRecording on one thread while another
// reads end, begin, at or ticks (a torn sequence number, a ring entry half overwritten, a
// deque reallocated under its reader); StartRecording and StopRecording on a thread other
// than the one making the accesses (they swap the open port's backend, which outp and inp
// read with no lock). A reader on another thread needs a hand-off of its own (a copy made on
// the accessing thread), not a lock here: the per-access cost is one store.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/io/observed_port.h"
#include "platform/io/port_backend.h"

// One port access as a logic analyzer on the connector would see it: which register, and
// whether the byte was written to it or read from it (the observed port's own).
using BusOp = PortOp;

struct BusAccess {
    BusOp op;
    std::uint8_t value;  // the byte written or read
};

// The start of a timer tick: the first access it made and when it began.
struct BusTick {
    std::uint64_t seq;
    std::chrono::steady_clock::time_point time;
};

class BusRecorder {
public:
    // Holds the last `capacity` accesses (rounded up to a power of two).
    explicit BusRecorder(std::size_t capacity = std::size_t{1} << 16);

    void SetRecording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }

    void Record(BusOp op, std::uint8_t value) {
        if (recording_) {
            ring_[next_ & mask_] = BusAccess{op, value};
            ++next_;
        }
    }
    // Called by the engine as a timer tick is delivered.
    void MarkTick(std::chrono::steady_clock::time_point when);

    // Accesses are numbered from 0 in the order they were recorded. `end` is the number the
    // next one will get; `begin` that of the oldest still held.
    std::uint64_t end() const { return next_; }
    std::uint64_t begin() const { return next_ > ring_.size() ? next_ - ring_.size() : 0; }
    BusAccess at(std::uint64_t seq) const { return ring_[seq & mask_]; }
    // The ticks whose first access is still held, oldest first.
    const std::deque<BusTick>& ticks() const { return ticks_; }

private:
    std::vector<BusAccess> ring_;
    std::size_t mask_;
    std::uint64_t next_ = 0;
    bool recording_ = false;
    std::deque<BusTick> ticks_;
};

// Wraps `inner` so that every access through it is recorded (when the recorder is on).
std::unique_ptr<PortBackend> RecordPort(std::unique_ptr<PortBackend> inner,
                                        std::shared_ptr<BusRecorder> recorder);

// The engine's hooks for the bus view. The decorator records each port opened while the
// recorder is on; the tick marker marks each timer tick while it is on.
PortDecorator RecordWhileOn(std::shared_ptr<BusRecorder> recorder);
std::function<void()> MarkTicksWhileOn(std::shared_ptr<BusRecorder> recorder);
// Switches the recorder on and puts it on the open port, or switches it off and takes it off
// the port again, with no access to the port.
void StartRecording(const std::shared_ptr<BusRecorder>& recorder);
void StopRecording(const std::shared_ptr<BusRecorder>& recorder);
