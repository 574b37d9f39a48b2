// The line trace's file behind its one buffer (internal to the trace): the dump's text
// collects in the buffer and goes to the file when it fills, in blocks that end at a multiple
// of kBlockSize in the file, or whole when the trace says so. The first fault in writing is
// kept for the program to report, and nothing is written after it.
//
// Used by one thread at a time (the trace's writer while it runs, else the program's);
// fault() alone may be read from the program's thread at any time.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// The trace's clock: the monotonic clock in nanoseconds.
inline std::uint64_t MonotonicNanoseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

class TraceBuffer {
public:
    // While the port is busy the dump is written in blocks of this size that end at a
    // multiple of it in the file, so that the file system takes whole aligned blocks (fewer,
    // larger pages of its cache per byte) rather than runs that straddle them.
    static constexpr std::size_t kBlockSize = 64 * 1024;
    // Room for the biggest record of one access: a timestamp and every line of a register.
    static constexpr std::size_t kRecordRoom = 2 + 24 + 3 * 8;
    // A block and the record that overran it.
    static constexpr std::size_t kBufferSize = kBlockSize + kRecordRoom;

    // `fd` from OpenTraceFile, `path` for the fault's text.
    TraceBuffer(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    // Makes room for the record of one access (kRecordRoom bytes at end()): the bytes up to
    // the end of the file's current block are written out once the buffer holds them.
    void Room() {
        while (used_ >= blockEnd_) {
            WriteBlock();
        }
    }

    // Where the next byte goes, and the end after bytes were put there (within the room).
    char* end() { return buffer_.data() + used_; }
    void SetEnd(char* at) { used_ = static_cast<std::size_t>(at - buffer_.data()); }

    // One byte or a text, with the buffer written out first where it is full.
    void PutChar(char c) {
        if (used_ == kBufferSize) {
            WriteOut();
        }
        buffer_[used_++] = c;
    }
    void Put(const char* text) {
        while (*text != '\0') {
            PutChar(*text++);
        }
    }

    // All that the buffer holds to the file. Nothing once closed.
    void WriteOut();

    // Closes the file; later writes are dropped.
    void Close();

    // When the buffer last went to the file (monotonic nanoseconds; 0 before the first time).
    std::uint64_t lastWrite() const { return lastWrite_; }

    // The first fault in writing, empty while there is none. It is set once and the flag
    // raised after it, so the program's thread may read it while the writer runs.
    const std::string& fault() const {
        static const std::string kNone;
        return faulted_.load(std::memory_order_acquire) ? fault_ : kNone;
    }

private:
    [[gnu::noinline]] void WriteBlock();
    // The first `size` bytes of the buffer to the file.
    void Write(std::size_t size);
    void Fail(int err);

    int fd_;
    std::string path_;
    bool closed_ = false;
    std::uint64_t lastWrite_ = 0;
    std::string fault_;
    std::atomic<bool> faulted_{false};
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;          // bytes of the dump handed to the file
    std::size_t blockEnd_ = kBlockSize;  // the file's next block boundary, in bytes of the buffer
    std::array<char, kBufferSize> buffer_{};
};
