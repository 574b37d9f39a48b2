// The line trace as the decorator reaches it (internal to the trace): the dump, the schedule
// on which its buffer goes to the file, and the hand-off of the accesses to the trace's writer
// thread. The VCD text itself is vcd_format's, the file behind the buffer trace_buffer's.
//
// With the access clock the dump is made by a writer thread of its own: the program's thread
// only notes each access in a batch and hands full batches over, so that the tick keeps its
// pace while the dump is formatted and written beside it. A batch is also handed over with
// the order to write everything out at least every half second while the port is busy, and
// before the program waits (Flush), which returns once the file holds every access made so
// far. The program's thread touches the dump itself only while the writer is idle: after
// such a wait (Attach, End) or when there is no writer (the wall clock, which stamps each
// access as it comes, or a thread that could not be started).
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/trace_buffer.h"
#include "platform/io/trace_port.h"
#include "platform/io/vcd_format.h"
#include "port/spp_lines.h"

// Port accesses on their way from the program's thread to the trace's writer thread, one
// entry each: the register in the high byte, the byte written or read in the low one.
struct AccessBatch {
    static constexpr std::size_t kCapacity = 16384;
    std::array<std::uint16_t, kCapacity> accesses;
    std::size_t count = 0;
    bool writeOut = false;  // after these, everything formatted goes to the file
};

class VcdTrace {
public:
    // While the port is busy, the clock is looked at every this many accesses, and the buffer
    // is written out when the last write lies this long ago.
    static constexpr unsigned kAccessesPerClockCheck = 256;
    static constexpr std::uint64_t kFlushAfterNs = 500000000u;

    // Writes the header; with the access clock, starts the writer.
    VcdTrace(int fd, std::string path, TraceClock clock);
    ~VcdTrace() { End(); }

    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    // Writes the initial values if no port came yet and a final timestamp one bus cycle
    // after the last access, which readers need to show the last change; then closes the file.
    void End();

    // A port joins the trace, with its output latches as they stand (status unknown until
    // read). The first port sets the initial values; a later one changes lines as an access.
    void Attach(std::uint8_t data, std::uint8_t control);

    // One port access: the byte written to or read from `reg`. With a writer, the common
    // case, it is noted in the batch behind one test; the rest stays out of line.
    void Access(SppRegister reg, std::uint8_t value) {
        if (accesses_ == nullptr) {
            AccessHere(reg, value);
            return;
        }
        accesses_[count_++] = static_cast<std::uint16_t>((static_cast<unsigned>(reg) << 8) | value);
        if ((count_ & (kAccessesPerClockCheck - 1)) == 0) {
            BatchStep();
        }
    }

    // Everything up to now into the file: the program is about to wait.
    void Flush();

    // The first fault in writing, empty while there is none; readable at any time.
    const std::string& fault() const { return out_.fault(); }

private:
    // --- The program's thread, with a writer (trace_writer.cpp) ---
    [[gnu::noinline]] void BatchStep();
    void HandOver(bool writeOut);
    void WaitForWriter();
    void StartWriter();
    void StopWriter();

    // --- The writer thread ---
    void WriterLoop();

    // --- Without a writer ---
    [[gnu::noinline]] void AccessHere(SppRegister reg, std::uint8_t value);

    // The dump: the writer's while it runs, else the program thread's.
    VcdFormat format_;
    unsigned accessesSinceCheck_ = 0;
    bool ended_ = false;
    TraceBuffer out_;

    // The program's thread, with a writer: the batch being filled (null without a writer and
    // after the end), when a batch last went over with the order to write out, and whether
    // any went over since the last wait for the writer.
    AccessBatch* batch_ = nullptr;
    std::uint16_t* accesses_ = nullptr;  // the batch's entries, and how many are filled:
    std::size_t count_ = 0;              // side by side, for the one line an access touches
    std::uint64_t lastHandOver_ = 0;
    bool handedSinceWait_ = false;

    // Shared with the writer, under mutex_.
    std::mutex mutex_;
    std::condition_variable work_;  // a batch was handed over, or the writer is to stop
    std::condition_variable done_;  // the writer finished a batch
    std::deque<AccessBatch*> full_;
    std::vector<AccessBatch*> free_;
    std::uint64_t handed_ = 0;
    std::uint64_t finished_ = 0;
    bool stop_ = false;
    std::array<AccessBatch, 4> batches_{};
    std::thread writer_;
};
