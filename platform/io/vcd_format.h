// The line trace's Value Change Dump text (internal to the trace): the lines and their
// identifiers, the header, the initial values, each access's changes after its timestamp,
// and the two clocks (one access per microsecond, or the wall clock). It formats into the
// trace's buffer; when that buffer goes to the file is the trace's business.
//
// The per-access part is here, inline, for the trace's writer loop; the rest is in
// vcd_format.cpp.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/io/trace_buffer.h"
#include "platform/io/trace_port.h"
#include "port/spp_lines.h"
#include "spi/spi_lines.h"

namespace vcd {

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

inline constexpr std::size_t kLineCount = CountLines();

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

inline constexpr std::array<Line, kLineCount> kLines = MakeLines();

// VCD identifiers: one printable character each, from '!' on.
constexpr char IdOf(std::size_t line) {
    return static_cast<char>('!' + line);
}

inline constexpr int kRegisters = 3;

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
inline constexpr std::array<RegisterLines, kRegisters> kRegisterLines = MakeRegisterLines();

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

}  // namespace vcd

// The dump's text and the line levels last written. Time counts port accesses (or
// microseconds with the wall clock): the initial values stand at 0 and access n at n.
class VcdFormat {
public:
    // The wall clock counts from now.
    explicit VcdFormat(TraceClock clock);

    // The header: the comment for the clock, the time scale, one variable per line.
    void Header(TraceBuffer& out) const;

    // The value a register has when the trace starts.
    void Initial(SppRegister reg, std::uint8_t value);
    // The initial values at time 0, once: those of registers given no Initial are x.
    void Start(TraceBuffer& out);
    bool started() const { return started_; }

    // The time of this access, as a number and as the digits of its timestamp. With the
    // access clock the digits were made ready at the end of the access before (Ready).
    void Tick() {
        if (clock_ == TraceClock::kWall) {
            WallTick();
        } else {
            ++time_;
        }
    }
    void Ready() {
        if (clock_ == TraceClock::kAccess) {
            timeText_.Increment();
        }
    }

    // One access of the access clock, as the writer thread formats a batch of them.
    void NextAccess(TraceBuffer& out, SppRegister reg, std::uint8_t value) {
        ++time_;
        Changes(out, reg, value);
        timeText_.Increment();
    }

    // The lines the access changed, after its timestamp, if any did.
    void Changes(TraceBuffer& out, SppRegister reg, std::uint8_t value) {
        const int r = static_cast<int>(reg);
        if (!known_[r] || ((last_[r] ^ value) & vcd::kRegisterLines[r].mask) != 0) {
            Record(out, reg, value);
        }
    }

    // The lines of a register that changed (all of them where it was not known), each as its
    // level and identifier, after the access's timestamp if none came yet. Needs Room().
    void Update(TraceBuffer& out, SppRegister reg, std::uint8_t value, bool* stamped) {
        const int r = static_cast<int>(reg);
        const vcd::RegisterLines& lines = vcd::kRegisterLines[r];
        const std::uint8_t changed =
            known_[r] ? static_cast<std::uint8_t>((last_[r] ^ value) & lines.mask) : lines.mask;
        known_[r] = true;
        last_[r] = value;
        if (changed == 0) {
            return;
        }
        if (!*stamped) {
            PutTime(out);
            *stamped = true;
        }
        char* at = out.end();
        const unsigned levels = lines.inLineOrder[value];
        for (unsigned left = lines.inLineOrder[changed]; left != 0; left &= left - 1) {
            const int k = std::countr_zero(left);
            at[0] = static_cast<char>('0' + ((levels >> k) & 1u));
            at[1] = lines.id[k];
            at[2] = '\n';
            at += 3;
        }
        out.SetEnd(at);
    }

    // A register's lines become unknown again (x), as the status lines of a port joining.
    void Unknown(TraceBuffer& out, SppRegister reg, bool* stamped);

    // "#time\n" for the current time. Needs Room().
    void PutTime(TraceBuffer& out) {
        char* at = out.end();
        *at++ = '#';
        std::memcpy(at, timeText_.block(), vcd::TimeText::kBlock);  // a fixed size: no call
        at += timeText_.size();
        *at++ = '\n';
        out.SetEnd(at);
    }

private:
    // The rarer part of an access, the lines it changed, stays out of the common path.
    void Record(TraceBuffer& out, SppRegister reg, std::uint8_t value) {
        out.Room();
        bool stamped = false;
        Update(out, reg, value, &stamped);
    }

    [[gnu::noinline]] void WallTick();

    TraceClock clock_;
    std::uint64_t time_ = 0;
    vcd::TimeText timeText_{1};  // the digits of the next access's time
    std::uint64_t start_ = 0;
    bool started_ = false;
    std::array<char, vcd::kLineCount> initial_{};       // the values at time 0
    std::array<bool, vcd::kRegisters> known_{};         // a register's lines have a level
    std::array<std::uint8_t, vcd::kRegisters> last_{};  // and these are they
};
