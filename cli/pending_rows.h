// The rows of `monitor` on their way to standard output. Into a pipe or a file a write per
// row would cost as much as the tick's port work, so rows are gathered and written out with
// one call: before every wait (the caller's WriteOut), so that rows at an interval come out
// when they are made; when the buffer is full; once kWriteOutAfterSeconds have passed since
// the last write-out while ticks follow without a wait; and when the run ends, however it
// ends (the caller's WriteOut again). To a terminal each row goes out as it is added.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace cli {

class PendingRows {
public:
    // Room for the rows between two write-outs.
    static constexpr std::size_t kCapacity = 64 * 1024;
    // As often as the trace file is written while the port is busy: a run killed outright
    // loses less than a second of rows.
    static constexpr double kWriteOutAfterSeconds = 0.5;

    // `now` and every later time are MonotonicSeconds. A write-out that fails is reported on
    // `err` by CheckOutput, as the output of `monitor`.
    PendingRows(std::FILE* out, std::FILE* err, bool lineByLine, double now)
        : out_(out), err_(err), lineByLine_(lineByLine), lastWriteOut_(now) {}
    PendingRows(const PendingRows&) = delete;
    PendingRows& operator=(const PendingRows&) = delete;

    // Takes a row (one line, at most RowBuffer::kCapacity bytes) made at `now`, and writes
    // out what is pending when it is due. Returns 0, or CheckOutput's status when the
    // write-out failed.
    int Add(std::string_view row, double now);
    // Writes out every pending row and checks that it all went out. Returns 0 or
    // CheckOutput's status.
    int WriteOut(double now);

    std::size_t pending() const { return size_; }

private:
    std::FILE* out_;
    std::FILE* err_;
    bool lineByLine_;
    double lastWriteOut_;
    std::size_t size_ = 0;
    char text_[kCapacity];
};

}  // namespace cli
