#include "platform/io/trace_port.h"

#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/process.h"
#include "platform/io/trace_file.h"
#include "port/spp_lines.h"
#include "spi/spi_lines.h"

namespace {

struct Line {
    const char* name;  // as the line tables give it: "SPI_CLK", "D0", "PAPER END"
    SppRegister reg;
    std::uint8_t mask;
};

constexpr SppRegister RegisterOf(const SpiLine& line) {
    return line.input ? SPP_STATUS : SPP_DATA;
}

constexpr bool IsBusLine(const SppLine& line) {
    for (const SpiLine& bus : SPI_LINES) {
        if (RegisterOf(bus) == line.reg && bus.mask == line.mask) {
            return true;
        }
    }
    return false;
}

constexpr std::size_t CountLines() {
    std::size_t count = std::size(SPI_LINES);
    for (const SppLine& line : SPP_LINES) {
        count += IsBusLine(line) ? 0 : 1;
    }
    return count;
}

constexpr std::size_t kLineCount = CountLines();

// Every line of the port that has a pin: the bus lines first, under their use on this bench,
// then the others under their signal names. Status bits 0 to 2 and control bits 4 to 7 have
// no pin and are not traced.
constexpr std::array<Line, kLineCount> MakeLines() {
    std::array<Line, kLineCount> lines{};
    std::size_t n = 0;
    for (const SpiLine& bus : SPI_LINES) {
        lines[n++] = {bus.name, RegisterOf(bus), bus.mask};
    }
    for (const SppLine& line : SPP_LINES) {
        if (!IsBusLine(line)) {
            lines[n++] = {line.signal, line.reg, line.mask};
        }
    }
    return lines;
}

constexpr std::array<Line, kLineCount> kLines = MakeLines();

// The name of a line in the trace: lower case, no "SPI_" prefix, '_' for a space, as wave
// viewers and sigrok want signal names ("clk", "paper_end").
std::string TraceName(const char* name) {
    std::string text = name;
    if (text.rfind("SPI_", 0) == 0) {
        text.erase(0, 4);
    }
    for (char& c : text) {
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// VCD identifiers: one printable character each, from '!' on.
constexpr char IdOf(std::size_t line) {
    return static_cast<char>('!' + line);
}

const char kHeaderStart[] =
    "$comment\n"
    "  pinwork line trace of the parallel port.\n"
    "  Values are register bits as the program wrote and read them, not pin levels:\n"
    "  busy, strobe, autofeed and select_in are inverted at the connector.\n";
const char kAccessClock[] =
    "  One port access per microsecond; x is a line not yet written or read.\n";
const char kWallClock[] =
    "  Each port access at its time since the trace began, at least 1 us after the one\n"
    "  before; x is a line not yet written or read.\n";
const char kHeaderEnd[] =
    "$end\n"
    "$timescale 1us $end\n"
    "$scope module lpt $end\n";

constexpr int kRegisters = 3;

// The lines of each register in the order of kLines, which is the order their changes are
// written in: their identifiers, and for every byte of the register the same bits moved to
// that order (bit k: the register's k-th line), so that only the lines that changed are
// visited, lowest first.
struct RegisterLines {
    std::uint8_t count = 0;
    char id[8] = {};
    std::uint8_t mask = 0;             // the bits of the register that have a line
    std::uint8_t inLineOrder[256] = {};
};

constexpr std::array<RegisterLines, kRegisters> MakeRegisterLines() {
    std::array<RegisterLines, kRegisters> lines{};
    std::uint8_t bit[kRegisters][8] = {};
    for (std::size_t i = 0; i < kLineCount; ++i) {
        RegisterLines& r = lines[static_cast<int>(kLines[i].reg)];
        bit[static_cast<int>(kLines[i].reg)][r.count] = kLines[i].mask;
        r.id[r.count] = IdOf(i);
        ++r.count;
        r.mask = static_cast<std::uint8_t>(r.mask | kLines[i].mask);
    }
    for (int reg = 0; reg < kRegisters; ++reg) {
        RegisterLines& r = lines[reg];
        for (int byte = 0; byte < 256; ++byte) {
            for (int k = 0; k < r.count; ++k) {
                if ((byte & bit[reg][k]) != 0) {
                    r.inLineOrder[byte] =
                        static_cast<std::uint8_t>(r.inLineOrder[byte] | (1u << k));
                }
            }
        }
    }
    return lines;
}
constexpr std::array<RegisterLines, kRegisters> kRegisterLines = MakeRegisterLines();

std::uint64_t MonotonicNanoseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// While the port is busy the dump is written in blocks of this size that end at a multiple of
// it in the file, so that the file system takes whole aligned blocks (fewer, larger pages of
// its cache per byte) rather than runs that straddle them.
constexpr std::size_t kBlockSize = 64 * 1024;
// Room for the biggest record of one access: a timestamp and every line of a register.
constexpr std::size_t kRecordRoom = 2 + 24 + 3 * 8;
// A block and the record that overran it.
constexpr std::size_t kBufferSize = kBlockSize + kRecordRoom;
// While the port is busy, the clock is looked at every this many accesses, and the buffer is
// written out when the last write lies this long ago.
constexpr unsigned kAccessesPerClockCheck = 256;
constexpr std::uint64_t kFlushAfterNs = 500000000u;

// The time as the decimal digits of its timestamp line, kept up to date as it counts on, so
// that the common step, one access later, is a carry through the last digits and not a
// conversion. The digits stand at the start of a fixed block that is copied whole.
class TimeText {
public:
    static constexpr std::size_t kBlock = 24;

    explicit TimeText(std::uint64_t time) { Set(time); }

    void Set(std::uint64_t time) {
        size_ = static_cast<std::size_t>(std::to_chars(text_, text_ + 20, time).ptr - text_);
    }

    void Increment() {
        std::size_t i = size_;
        while (i > 0 && text_[i - 1] == '9') {
            text_[--i] = '0';
        }
        if (i > 0) {
            ++text_[i - 1];
        } else {  // 99..9 becomes 100..0
            text_[0] = '1';
            text_[size_++] = '0';
        }
    }

    const char* block() const { return text_; }  // kBlock bytes, the digits first
    std::size_t size() const { return size_; }

private:
    char text_[kBlock] = {};
    std::size_t size_ = 0;
};

}  // namespace

// Port accesses on their way from the program's thread to the trace's writer thread, one
// entry each: the register in the high byte, the byte written or read in the low one.
struct AccessBatch {
    static constexpr std::size_t kCapacity = 16384;
    std::array<std::uint16_t, kCapacity> accesses;
    std::size_t count = 0;
    bool writeOut = false;  // after these, everything formatted goes to the file
};

// The trace file and the line levels last written to it. Time counts port accesses (or
// microseconds with the wall clock): the initial values stand at 0 and access n at n.
//
// With the access clock the dump is made by a writer thread of its own: the program's thread
// only notes each access in a batch and hands full batches over, so that the tick keeps its
// pace while the dump is formatted and written beside it. A batch is also handed over with
// the order to write everything out at least every half second while the port is busy, and
// before the program waits (Flush), which returns once the file holds every access made so
// far. The program's thread touches the dump itself only while the writer is idle: after
// such a wait (Attach, End) or when there is no writer (the wall clock, which stamps each
// access as it comes, or a thread that could not be started).
class VcdTrace {
public:
    VcdTrace(int fd, std::string path, TraceClock clock)
        : fd_(fd), path_(std::move(path)), clock_(clock) {
        initial_.fill('x');
        start_ = MonotonicNanoseconds();
        lastFlush_ = start_;
        Put(kHeaderStart);
        Put(clock_ == TraceClock::kWall ? kWallClock : kAccessClock);
        Put(kHeaderEnd);
        for (std::size_t i = 0; i < kLineCount; ++i) {
            Put("$var wire 1 ");
            PutChar(IdOf(i));
            PutChar(' ');
            Put(TraceName(kLines[i].name).c_str());
            Put(" $end\n");
        }
        Put("$upscope $end\n$enddefinitions $end\n");
        WriteOut();
        if (clock_ == TraceClock::kAccess) {
            StartWriter();
        }
    }

    ~VcdTrace() { End(); }

    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    // Writes the initial values if no port came yet and a final timestamp one bus cycle
    // after the last access, which readers need to show the last change; then closes the file.
    void End() {
        if (ended_) {
            return;
        }
        StopWriter();
        Start();
        Tick();
        Room();
        PutTime();
        Ready();
        WriteOut();
        ended_ = true;
        if (const int err = CloseTraceFile(fd_)) {
            Fail(err);
        }
    }

    // A port joins the trace, with its output latches as they stand (status unknown until
    // read). The first port sets the initial values; a later one changes lines as an access.
    void Attach(std::uint8_t data, std::uint8_t control) {
        if (ended_) {
            return;
        }
        WaitForWriter();
        if (!started_) {
            Initial(SPP_DATA, data);
            Initial(SPP_CONTROL, control);
            Start();
        } else {
            Tick();
            Room();
            bool stamped = false;
            Unknown(SPP_STATUS, &stamped);
            Update(SPP_DATA, data, &stamped);
            Update(SPP_CONTROL, control, &stamped);
            Ready();
        }
        WriteOut();
    }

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
    void Flush() {
        if (ended_) {
            return;
        }
        if (batch_ != nullptr) {
            WaitForWriter();
        } else {
            WriteOut();
        }
    }

    // The first fault in writing, empty while there is none. The writer sets it once and
    // raises the flag after it, so the program's thread may read it at any time.
    const std::string& fault() const {
        static const std::string kNone;
        return faulted_.load(std::memory_order_acquire) ? fault_ : kNone;
    }

private:
    // --- The program's thread, with a writer ---

    // Every kAccessesPerClockCheck accesses: a full batch goes to the writer; otherwise the
    // clock is looked at, and when the dump was last written out half a second ago or more,
    // the batch goes over with the order to write out.
    [[gnu::noinline]] void BatchStep() {
        if (count_ == AccessBatch::kCapacity) {
            HandOver(false);
            return;
        }
        const std::uint64_t now = MonotonicNanoseconds();
        if (now - lastHandOver_ >= kFlushAfterNs) {
            HandOver(true);
        }
    }

    // The batch being filled goes to the writer; an empty one comes back, once there is one
    // (a writer that cannot keep up holds the program back rather than lose accesses).
    void HandOver(bool writeOut) {
        batch_->count = count_;
        batch_->writeOut = writeOut;
        if (writeOut) {
            lastHandOver_ = MonotonicNanoseconds();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        full_.push_back(batch_);
        ++handed_;
        handedSinceWait_ = true;
        work_.notify_one();
        done_.wait(lock, [this] { return !free_.empty(); });
        batch_ = free_.back();
        free_.pop_back();
        accesses_ = batch_->accesses.data();
        count_ = 0;
    }

    // Hands over what the batch holds with the order to write out, and waits until the
    // writer has written every batch and is idle. Nothing to do when no access came since the
    // last wait.
    void WaitForWriter() {
        if (batch_ == nullptr || (count_ == 0 && !handedSinceWait_)) {
            return;
        }
        HandOver(true);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return finished_ == handed_; });
        handedSinceWait_ = false;
    }

    void StartWriter() {
        for (AccessBatch& batch : batches_) {
            free_.push_back(&batch);
        }
        batch_ = free_.back();
        free_.pop_back();
        accesses_ = batch_->accesses.data();
        count_ = 0;
        lastHandOver_ = MonotonicNanoseconds();
        try {
            StartWithSignalsBlocked([this] { writer_ = std::thread([this] { WriterLoop(); }); });
        } catch (const std::system_error&) {
            batch_ = nullptr;  // no thread to be had: the dump is made as the accesses come
            accesses_ = nullptr;
        }
    }

    // The writer finishes every batch handed over and ends; the dump is the program
    // thread's from here on.
    void StopWriter() {
        if (batch_ == nullptr) {
            return;
        }
        WaitForWriter();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_one();
        writer_.join();
        batch_ = nullptr;
        accesses_ = nullptr;
    }

    // --- The writer thread ---

    void WriterLoop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !full_.empty(); });
            if (full_.empty()) {
                return;
            }
            AccessBatch* batch = full_.front();
            full_.pop_front();
            lock.unlock();
            for (std::size_t i = 0; i < batch->count; ++i) {
                const std::uint16_t access = batch->accesses[i];
                ++time_;
                Changes(static_cast<SppRegister>(access >> 8),
                        static_cast<std::uint8_t>(access));
                timeText_.Increment();
            }
            if (batch->writeOut) {
                WriteOut();
            }
            lock.lock();
            free_.push_back(batch);
            ++finished_;
            done_.notify_one();
        }
    }

    // --- The dump: the writer's while it runs, else the program thread's ---

    // An access made without a writer: stamped as it comes, the dump written out at least
    // every half second while the port is busy.
    [[gnu::noinline]] void AccessHere(SppRegister reg, std::uint8_t value) {
        if (ended_) {
            return;
        }
        Tick();
        Changes(reg, value);
        Ready();
        if (++accessesSinceCheck_ >= kAccessesPerClockCheck) {
            accessesSinceCheck_ = 0;
            if (MonotonicNanoseconds() - lastFlush_ >= kFlushAfterNs) {
                WriteOut();
            }
        }
    }

    void Changes(SppRegister reg, std::uint8_t value) {
        const int r = static_cast<int>(reg);
        if (!known_[r] || ((last_[r] ^ value) & kRegisterLines[r].mask) != 0) {
            Record(reg, value);
        }
    }

    // All that the buffer holds to the file.
    void WriteOut() {
        if (ended_) {
            return;
        }
        lastFlush_ = MonotonicNanoseconds();
        const std::size_t size = used_;
        used_ = 0;
        Write(size);
        blockEnd_ = kBlockSize - static_cast<std::size_t>(written_ % kBlockSize);
    }

    // The rarer part of an access, the lines it changed, stays out of line.
    void Record(SppRegister reg, std::uint8_t value) {
        Room();
        bool stamped = false;
        Update(reg, value, &stamped);
    }

    // The time of this access, as a number and as the digits of its timestamp. With the access
    // clock the digits were made ready at the end of the access before (Ready).
    void Tick() {
        if (clock_ == TraceClock::kWall) {
            WallTick();
        } else {
            ++time_;
        }
    }

    [[gnu::noinline]] void WallTick() {
        const std::uint64_t us = (MonotonicNanoseconds() - start_) / 1000u;
        time_ = us > time_ ? us : time_ + 1;
        timeText_.Set(time_);
    }

    void Ready() {
        if (clock_ == TraceClock::kAccess) {
            timeText_.Increment();
        }
    }

    // The value a register has when the trace starts.
    void Initial(SppRegister reg, std::uint8_t value) {
        const int r = static_cast<int>(reg);
        for (std::size_t i = 0; i < kLineCount; ++i) {
            if (kLines[i].reg == reg) {
                initial_[i] = (value & kLines[i].mask) ? '1' : '0';
            }
        }
        known_[r] = true;
        last_[r] = value;
    }

    // The lines of a register that changed (all of them where it was not known), each as its
    // level and identifier, after the access's timestamp if none came yet. Needs Room().
    void Update(SppRegister reg, std::uint8_t value, bool* stamped) {
        const int r = static_cast<int>(reg);
        const RegisterLines& lines = kRegisterLines[r];
        const std::uint8_t changed =
            known_[r] ? static_cast<std::uint8_t>((last_[r] ^ value) & lines.mask) : lines.mask;
        known_[r] = true;
        last_[r] = value;
        if (changed == 0) {
            return;
        }
        if (!*stamped) {
            PutTime();
            *stamped = true;
        }
        char* at = buffer_.data() + used_;
        const unsigned levels = lines.inLineOrder[value];
        for (unsigned left = lines.inLineOrder[changed]; left != 0; left &= left - 1) {
            const int k = std::countr_zero(left);
            at[0] = static_cast<char>('0' + ((levels >> k) & 1u));
            at[1] = lines.id[k];
            at[2] = '\n';
            at += 3;
        }
        used_ = static_cast<std::size_t>(at - buffer_.data());
    }

    // A register's lines become unknown again (x), as the status lines of a port joining.
    void Unknown(SppRegister reg, bool* stamped) {
        const int r = static_cast<int>(reg);
        if (!known_[r]) {
            return;
        }
        known_[r] = false;
        if (!*stamped) {
            PutTime();
            *stamped = true;
        }
        const RegisterLines& lines = kRegisterLines[r];
        for (std::uint8_t k = 0; k < lines.count; ++k) {
            PutChar('x');
            PutChar(lines.id[k]);
            PutChar('\n');
        }
    }

    void Start() {
        if (started_) {
            return;
        }
        started_ = true;
        Put("#0\n$dumpvars\n");
        for (std::size_t i = 0; i < kLineCount; ++i) {
            PutChar(initial_[i]);
            PutChar(IdOf(i));
            PutChar('\n');
        }
        Put("$end\n");
    }

    // Makes room in the buffer for the record of one access: the bytes up to the end of the
    // file's current block are written out once the buffer holds them.
    void Room() {
        while (used_ >= blockEnd_) {
            WriteBlock();
        }
    }

    [[gnu::noinline]] void WriteBlock() {
        lastFlush_ = MonotonicNanoseconds();
        const std::size_t size = blockEnd_;
        Write(size);
        used_ -= size;
        std::memmove(buffer_.data(), buffer_.data() + size, used_);
        blockEnd_ = kBlockSize;
    }

    // The first `size` bytes of the buffer to the file.
    void Write(std::size_t size) {
        if (size > 0 && !faulted_.load(std::memory_order_relaxed)) {
            if (const int err = WriteTraceFile(fd_, buffer_.data(), size)) {
                Fail(err);
            }
        }
        written_ += size;
    }

    // "#time\n" for the current time. Needs Room().
    void PutTime() {
        char* at = buffer_.data() + used_;
        *at++ = '#';
        std::memcpy(at, timeText_.block(), TimeText::kBlock);  // a fixed size: no call
        at += timeText_.size();
        *at++ = '\n';
        used_ = static_cast<std::size_t>(at - buffer_.data());
    }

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

    // A trace that stops being written is kept as a fault for the program to report; what
    // cannot be written any more is dropped.
    void Fail(int err) {
        if (!faulted_.load(std::memory_order_relaxed)) {
            fault_ = "cannot write the trace file " + Shown(path_) + ": " +
                     std::strerror(err != 0 ? err : EIO);
            faulted_.store(true, std::memory_order_release);
        }
    }

    int fd_;
    std::string path_;
    TraceClock clock_;
    std::uint64_t time_ = 0;
    TimeText timeText_{1};  // the digits of the next access's time
    std::uint64_t start_ = 0;
    std::uint64_t lastFlush_ = 0;
    unsigned accessesSinceCheck_ = 0;
    bool started_ = false;
    bool ended_ = false;
    std::array<char, kLineCount> initial_{};      // the values at time 0
    std::array<bool, kRegisters> known_{};        // a register's lines have a level
    std::array<std::uint8_t, kRegisters> last_{}; // and these are they
    std::string fault_;
    std::atomic<bool> faulted_{false};
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;       // bytes of the dump handed to the file
    std::size_t blockEnd_ = kBlockSize;  // the file's next block boundary, in bytes of the buffer
    std::array<char, kBufferSize> buffer_{};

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

namespace {

class TracedPort final : public PortBackend {
public:
    TracedPort(std::unique_ptr<PortBackend> inner, std::shared_ptr<VcdTrace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {
        // Reading the two output latches changes nothing on the port; the status register
        // is left alone, since a read of it is an event for the device behind it.
        trace_->Attach(inner_->ReadData(), inner_->ReadControl());
    }

    void WriteData(std::uint8_t value) override {
        inner_->WriteData(value);
        trace_->Access(SPP_DATA, value);
    }
    std::uint8_t ReadData() override { return Traced(SPP_DATA, inner_->ReadData()); }
    std::uint8_t ReadStatus() override {
        return Traced(SPP_STATUS, inner_->ReadStatus());
    }
    void WriteControl(std::uint8_t value) override {
        inner_->WriteControl(value);
        trace_->Access(SPP_CONTROL, value);
    }
    std::uint8_t ReadControl() override {
        return Traced(SPP_CONTROL, inner_->ReadControl());
    }

private:
    std::uint8_t Traced(SppRegister reg, std::uint8_t value) {
        trace_->Access(reg, value);
        return value;
    }

    std::unique_ptr<PortBackend> inner_;
    std::shared_ptr<VcdTrace> trace_;
};

}  // namespace

std::shared_ptr<VcdTrace> OpenVcdTrace(const std::string& path, std::string* error,
                                       TraceClock clock) {
    std::string why;
    const int fd = OpenTraceFile(path, &why);
    std::shared_ptr<VcdTrace> trace;
    if (fd >= 0) {
        trace = std::make_shared<VcdTrace>(fd, path, clock);
        if (!trace->fault().empty()) {
            why = trace->fault();
            trace.reset();
        }
    }
    if (!trace && error != nullptr) {
        *error = why;
    }
    return trace;
}

void FlushVcdTrace(VcdTrace& trace) {
    trace.Flush();
}

std::string VcdTraceFault(const VcdTrace& trace) {
    return trace.fault();
}

std::string EndVcdTrace(VcdTrace& trace) {
    trace.End();
    return trace.fault();
}

std::unique_ptr<PortBackend> TracePort(std::unique_ptr<PortBackend> inner,
                                       std::shared_ptr<VcdTrace> trace) {
    if (!inner || !trace) {
        return inner;
    }
    return std::make_unique<TracedPort>(std::move(inner), std::move(trace));
}
