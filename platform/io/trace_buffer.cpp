/*
 * Moves buffered trace text to the file, whole or up to a block boundary, and counts the bytes
 * handed over so that later blocks stay aligned. Close does not write the buffer, so WriteOut has
 * to come before it.
 */
#include "platform/io/trace_buffer.h"

#include <cerrno>
#include <cstring>

#include "platform/core/messages.h"
#include "platform/io/trace_file.h"

void TraceBuffer::WriteOut() {
    if (closed_) {
        return;
    }
    lastWrite_ = MonotonicNanoseconds();
    const std::size_t size = used_;
    used_ = 0;
    Write(size);
    // After 100000 bytes in all, 34464 lie in the current block, so the next boundary is 31072
    // bytes into the buffer.
    blockEnd_ = kBlockSize - static_cast<std::size_t>(written_ % kBlockSize);
}

void TraceBuffer::Close() {
    closed_ = true;
    if (const int err = CloseTraceFile(fd_)) {
        Fail(err);
    }
}

void TraceBuffer::WriteBlock() {
    lastWrite_ = MonotonicNanoseconds();
    const std::size_t size = blockEnd_;
    Write(size);
    used_ -= size;
    std::memmove(buffer_.data(), buffer_.data() + size, used_);
    blockEnd_ = kBlockSize;
}

void TraceBuffer::Write(std::size_t size) {
    if (size > 0 && !faulted_.load(std::memory_order_relaxed)) {
        if (const int err = WriteTraceFile(fd_, buffer_.data(), size)) {
            Fail(err);
        }
    }
    written_ += size;
}

// A trace that stops being written is kept as a fault for the program to report; what
// cannot be written any more is dropped.
void TraceBuffer::Fail(int err) {
    if (!faulted_.load(std::memory_order_relaxed)) {
        // The text is complete before the flag is raised, so a thread that sees the flag sees all
        // of it.
        fault_ = "cannot write the trace file " + Shown(path_) + ": " +
                 std::strerror(err != 0 ? err : EIO);
        faulted_.store(true, std::memory_order_release);
    }
}
