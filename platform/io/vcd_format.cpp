/*
 * Formats the parts of the dump outside the steady run of accesses: the header, the values at time
 * 0, a register's return to unknown and the wall clock's time. The text goes into the caller's
 * TraceBuffer. Header comes first, then Initial for the registers whose values are known, then
 * Start, which writes those values out; an Initial after Start would change last_ without a line
 * in the dump.
 */
#include "platform/io/vcd_format.h"

#include <cctype>

namespace {

// The name of a line in the trace: lower case, no "SPI_" prefix, '_' for a space, as wave
// viewers and sigrok want signal names ("clk", "paper_end").
std::string TraceName(const char* name) {
    std::string text = name;
    if (text.rfind("SPI_", 0) == 0) {
        text.erase(0, 4);
    }
    for (char& c : text) {
        // The cast to unsigned char matters: std::tolower is undefined for a negative char. "PAPER
        // END" becomes "paper_end".
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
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

}  // namespace

VcdFormat::VcdFormat(TraceClock clock) : clock_(clock) {
    // A register given no Initial keeps x here and known_ false, so its first access writes out
    // all its lines.
    initial_.fill('x');
    start_ = MonotonicNanoseconds();
}

void VcdFormat::Header(TraceBuffer& out) const {
    out.Put(kHeaderStart);
    out.Put(clock_ == TraceClock::kWall ? kWallClock : kAccessClock);
    out.Put(kHeaderEnd);
    for (std::size_t i = 0; i < vcd::kLineCount; ++i) {
        out.Put("$var wire 1 ");
        out.PutChar(vcd::IdOf(i));
        out.PutChar(' ');
        out.Put(TraceName(vcd::kLines[i].name).c_str());
        out.Put(" $end\n");
    }
    out.Put("$upscope $end\n$enddefinitions $end\n");
}

void VcdFormat::Initial(SppRegister reg, std::uint8_t value) {
    const int r = static_cast<int>(reg);
    for (std::size_t i = 0; i < vcd::kLineCount; ++i) {
        if (vcd::kLines[i].reg == reg) {
            initial_[i] = (value & vcd::kLines[i].mask) ? '1' : '0';
        }
    }
    known_[r] = true;
    last_[r] = value;
}

void VcdFormat::Start(TraceBuffer& out) {
    if (started_) {
        return;
    }
    started_ = true;
    out.Put("#0\n$dumpvars\n");
    for (std::size_t i = 0; i < vcd::kLineCount; ++i) {
        out.PutChar(initial_[i]);
        out.PutChar(vcd::IdOf(i));
        out.PutChar('\n');
    }
    out.Put("$end\n");
}

void VcdFormat::Unknown(TraceBuffer& out, SppRegister reg, bool* stamped) {
    const int r = static_cast<int>(reg);
    if (!known_[r]) {
        return;
    }
    // last_ keeps its old byte; with known_ false, Update ignores it and writes all the register's
    // lines at the next access.
    known_[r] = false;
    if (!*stamped) {
        PutTime(out);
        *stamped = true;
    }
    const vcd::RegisterLines& lines = vcd::kRegisterLines[r];
    for (std::uint8_t k = 0; k < lines.count; ++k) {
        out.PutChar('x');
        out.PutChar(lines.id[k]);
        out.PutChar('\n');
    }
}

// Microseconds since the trace began, at least one after the access before.
void VcdFormat::WallTick() {
    const std::uint64_t us = (MonotonicNanoseconds() - start_) / 1000u;
    // Two accesses within one microsecond still get distinct, rising times: after time 7, a
    // reading of 7 gives 8 and a reading of 12 gives 12.
    time_ = us > time_ ? us : time_ + 1;
    timeText_.Set(time_);
}
