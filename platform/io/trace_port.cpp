#include "platform/io/trace_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/core/messages.h"
#include "port/spp.h"
#include "spi/spi.h"

namespace {

enum class Register { kData, kStatus, kControl };

struct Line {
    const char* name;
    Register reg;
    std::uint8_t mask;
};

// Every line of the port that has a pin, named after its use on this bench. Status bits 0 to
// 2 and control bits 4 to 7 have no pin and are not traced.
constexpr Line kLines[] = {
    {"adc_cs", Register::kData, SPI_ADC_CS},
    {"clk", Register::kData, SPI_CLK},
    {"mosi", Register::kData, SPI_MOSI},
    {"dac_cs", Register::kData, SPI_DAC_CS},
    {"miso", Register::kStatus, SPI_MISO},
    {"d0", Register::kData, 0x01},
    {"d1", Register::kData, 0x02},
    {"d2", Register::kData, 0x04},
    {"d3", Register::kData, 0x08},
    {"busy", Register::kStatus, STATUS_BUSY},
    {"ack", Register::kStatus, STATUS_ACK},
    {"paper_end", Register::kStatus, STATUS_PAPER_END},
    {"select", Register::kStatus, STATUS_SELECT},
    {"strobe", Register::kControl, CONTROL_STROBE},
    {"autofeed", Register::kControl, CONTROL_AUTOFEED},
    {"init", Register::kControl, CONTROL_INIT},
    {"select_in", Register::kControl, CONTROL_SELECT_IN},
};
constexpr std::size_t kLineCount = std::size(kLines);

// VCD identifiers: one printable character each, from '!' on.
char IdOf(std::size_t line) {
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
// written in, and the bits of the register that have a line.
struct RegisterLines {
    std::uint8_t count = 0;
    std::uint8_t index[8] = {};
    std::uint8_t mask = 0;
};

constexpr std::array<RegisterLines, kRegisters> MakeRegisterLines() {
    std::array<RegisterLines, kRegisters> lines{};
    for (std::size_t i = 0; i < kLineCount; ++i) {
        RegisterLines& r = lines[static_cast<int>(kLines[i].reg)];
        r.index[r.count++] = static_cast<std::uint8_t>(i);
        r.mask = static_cast<std::uint8_t>(r.mask | kLines[i].mask);
    }
    return lines;
}
constexpr std::array<RegisterLines, kRegisters> kRegisterLines = MakeRegisterLines();

std::uint64_t MonotonicNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

constexpr std::size_t kBufferSize = 64 * 1024;
// Room for the biggest record of one access: a timestamp and every line of a register.
constexpr std::size_t kRecordRoom = 32 + 3 * 8;
// While the port is busy, the clock is looked at every this many accesses, and the buffer is
// written out when the last write lies this long ago.
constexpr unsigned kAccessesPerClockCheck = 256;
constexpr std::uint64_t kFlushAfterNs = 500000000u;

}  // namespace

// The trace file and the line levels last written to it. Time counts port accesses (or
// microseconds with the wall clock): the initial values stand at 0 and access n at n.
class VcdTrace {
public:
    VcdTrace(int fd, std::string path, TraceClock clock)
        : fd_(fd), path_(std::move(path)), clock_(clock) {
        levels_.fill('x');
        start_ = MonotonicNanoseconds();
        lastFlush_ = start_;
        Put(kHeaderStart);
        Put(clock_ == TraceClock::kWall ? kWallClock : kAccessClock);
        Put(kHeaderEnd);
        for (std::size_t i = 0; i < kLineCount; ++i) {
            Put("$var wire 1 ");
            PutChar(IdOf(i));
            PutChar(' ');
            Put(kLines[i].name);
            Put(" $end\n");
        }
        Put("$upscope $end\n$enddefinitions $end\n");
        Flush();
    }

    // Writes the initial values if no port came yet and a final timestamp one bus cycle
    // after the last access, which readers need to show the last change.
    ~VcdTrace() { End(); }

    void End() {
        if (ended_) {
            return;
        }
        Start();
        PutTime(time_ + 1);
        Flush();
        ended_ = true;
        if (::close(fd_) != 0) {
            Fail(errno);
        }
    }

    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    // A port joins the trace, with its output latches as they stand (status unknown until
    // read). The first port sets the initial values; a later one changes lines as an access.
    void Attach(std::uint8_t data, std::uint8_t control) {
        if (ended_) {
            return;
        }
        if (!started_) {
            Set(Register::kData, data);
            Set(Register::kControl, control);
            Start();
        } else {
            Tick();
            bool stamped = false;
            for (std::size_t i = 0; i < kLineCount; ++i) {
                if (kLines[i].reg == Register::kStatus) {
                    Change(i, 'x', &stamped);
                }
            }
            known_[static_cast<int>(Register::kStatus)] = false;
            Update(Register::kData, data, &stamped);
            Update(Register::kControl, control, &stamped);
        }
        Flush();
    }

    // One port access: the byte written to or read from `reg`.
    void Access(Register reg, std::uint8_t value) {
        if (ended_) {
            return;
        }
        Tick();
        const int r = static_cast<int>(reg);
        if (!known_[r] || ((last_[r] ^ value) & kRegisterLines[r].mask) != 0) {
            bool stamped = false;
            Update(reg, value, &stamped);
        }
        if (++accessesSinceCheck_ >= kAccessesPerClockCheck) {
            accessesSinceCheck_ = 0;
            if (MonotonicNanoseconds() - lastFlush_ >= kFlushAfterNs) {
                Flush();
            }
        }
    }

    void Flush() {
        if (ended_) {
            return;
        }
        lastFlush_ = MonotonicNanoseconds();
        const char* next = buffer_.data();
        std::size_t left = used_;
        used_ = 0;
        while (left > 0 && fault_.empty()) {
            const ssize_t n = ::write(fd_, next, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                Fail(n < 0 ? errno : EIO);
                break;
            }
            next += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    const std::string& fault() const { return fault_; }

private:
    void Tick() {
        if (clock_ == TraceClock::kWall) {
            const std::uint64_t us = (MonotonicNanoseconds() - start_) / 1000u;
            time_ = us > time_ ? us : time_ + 1;
        } else {
            ++time_;
        }
    }

    void Set(Register reg, std::uint8_t value) {
        const RegisterLines& lines = kRegisterLines[static_cast<int>(reg)];
        for (std::uint8_t k = 0; k < lines.count; ++k) {
            const std::size_t i = lines.index[k];
            levels_[i] = (value & kLines[i].mask) ? '1' : '0';
        }
        Known(reg, value);
    }

    void Update(Register reg, std::uint8_t value, bool* stamped) {
        const RegisterLines& lines = kRegisterLines[static_cast<int>(reg)];
        for (std::uint8_t k = 0; k < lines.count; ++k) {
            const std::size_t i = lines.index[k];
            Change(i, (value & kLines[i].mask) ? '1' : '0', stamped);
        }
        Known(reg, value);
    }

    void Known(Register reg, std::uint8_t value) {
        known_[static_cast<int>(reg)] = true;
        last_[static_cast<int>(reg)] = value;
    }

    void Change(std::size_t line, char level, bool* stamped) {
        if (levels_[line] == level) {
            return;
        }
        if (!*stamped) {
            PutTime(time_);
            *stamped = true;
        }
        levels_[line] = level;
        PutChar(level);
        PutChar(IdOf(line));
        PutChar('\n');
    }

    void Start() {
        if (started_) {
            return;
        }
        started_ = true;
        Put("#0\n$dumpvars\n");
        for (std::size_t i = 0; i < kLineCount; ++i) {
            PutChar(levels_[i]);
            PutChar(IdOf(i));
            PutChar('\n');
        }
        Put("$end\n");
    }

    // "#time\n", with room made first for the rest of the access's record.
    void PutTime(std::uint64_t time) {
        if (used_ + kRecordRoom > kBufferSize) {
            Flush();
        }
        char* at = buffer_.data() + used_;
        *at++ = '#';
        at = std::to_chars(at, at + 20, time).ptr;
        *at++ = '\n';
        used_ = static_cast<std::size_t>(at - buffer_.data());
    }

    void PutChar(char c) {
        if (used_ == kBufferSize) {
            Flush();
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
        if (fault_.empty()) {
            fault_ = "cannot write the trace file " + Shown(path_) + ": " +
                     std::strerror(err != 0 ? err : EIO);
        }
    }

    int fd_;
    std::string path_;
    TraceClock clock_;
    std::uint64_t time_ = 0;
    std::uint64_t start_ = 0;
    std::uint64_t lastFlush_ = 0;
    unsigned accessesSinceCheck_ = 0;
    bool started_ = false;
    bool ended_ = false;
    std::array<char, kLineCount> levels_{};
    std::array<bool, kRegisters> known_{};
    std::array<std::uint8_t, kRegisters> last_{};
    std::string fault_;
    std::size_t used_ = 0;
    std::array<char, kBufferSize> buffer_{};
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
        trace_->Access(Register::kData, value);
    }
    std::uint8_t ReadData() override { return Traced(Register::kData, inner_->ReadData()); }
    std::uint8_t ReadStatus() override {
        return Traced(Register::kStatus, inner_->ReadStatus());
    }
    void WriteControl(std::uint8_t value) override {
        inner_->WriteControl(value);
        trace_->Access(Register::kControl, value);
    }
    std::uint8_t ReadControl() override {
        return Traced(Register::kControl, inner_->ReadControl());
    }

private:
    std::uint8_t Traced(Register reg, std::uint8_t value) {
        trace_->Access(reg, value);
        return value;
    }

    std::unique_ptr<PortBackend> inner_;
    std::shared_ptr<VcdTrace> trace_;
};

}  // namespace

namespace {

// Opens the file for writing and takes an exclusive lock on it before it is emptied, so that a
// second trace into the same file is refused instead of interleaving with the first. Only a
// regular file is emptied: a pipe or a device is written as it is.
int OpenLocked(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *error = "cannot create the trace file " + Shown(path) + ": " + std::strerror(errno);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        *error = "cannot trace to " + Shown(path) +
                 ": another program is writing a trace to it; give another file";
        ::close(fd);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        *error = "cannot empty the trace file " + Shown(path) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::shared_ptr<VcdTrace> OpenVcdTrace(const std::string& path, std::string* error,
                                       TraceClock clock) {
    std::string why;
    const int fd = OpenLocked(path, &why);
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
