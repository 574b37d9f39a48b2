#include "cli/pending_rows.h"

#include <cerrno>
#include <cstring>

#include "cli/row_buffer.h"
#include "cli/run.h"

namespace cli {

int PendingRows::Add(std::string_view row, double now) {
    const std::size_t n = row.size() < RowBuffer::kCapacity ? row.size() : RowBuffer::kCapacity;
    std::memcpy(text_ + size_, row.data(), n);
    size_ += n;
    // Room for one more row of any length is kept, so that Add never has to split one.
    if (lineByLine_ || kCapacity - size_ < RowBuffer::kCapacity ||
        now - lastWriteOut_ >= kWriteOutAfterSeconds) {
        return WriteOut(now);
    }
    return 0;
}

int PendingRows::WriteOut(double now) {
    lastWriteOut_ = now;
    if (size_ == 0) return 0;
    const std::size_t size = size_;
    size_ = 0;
    errno = 0;
    std::fwrite(text_, 1, size, out_);
    // CheckOutput flushes the stream, so the rows leave the process here and not later.
    return CheckOutput(out_, err_, "monitor", errno);
}

}  // namespace cli
