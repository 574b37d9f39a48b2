#include "platform/io/trace_port.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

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
char IdOf(std::size_t line) {
    return static_cast<char>('!' + line);
}

const char kHeader[] =
    "$comment\n"
    "  pinwork line trace of the parallel port.\n"
    "  Values are register bits as the program wrote and read them, not pin levels:\n"
    "  busy, strobe, autofeed and select_in are inverted at the connector.\n"
    "  One port access per microsecond; x is a line not yet written or read.\n"
    "$end\n"
    "$timescale 1us $end\n"
    "$scope module lpt $end\n";

}  // namespace

// The trace file and the line levels last written to it. Time counts port accesses: the
// initial values stand at 0 and access n at n.
class VcdTrace {
public:
    VcdTrace(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
        levels_.fill('x');
        std::fputs(kHeader, file_);
        for (std::size_t i = 0; i < kLineCount; ++i) {
            std::fprintf(file_, "$var wire 1 %c %s $end\n", IdOf(i),
                         TraceName(kLines[i].name).c_str());
        }
        std::fputs("$upscope $end\n$enddefinitions $end\n", file_);
        Flush();
    }

    // Writes the initial values if no port came yet and a final timestamp one bus cycle
    // after the last access, which readers need to show the last change.
    ~VcdTrace() {
        Start();
        std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(time_ + 1));
        Flush();
        if (std::fclose(file_) != 0) {
            Fail(errno);
        }
    }

    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    // A port joins the trace, with its output latches as they stand (status unknown until
    // read). The first port sets the initial values; a later one changes lines as an access.
    void Attach(std::uint8_t data, std::uint8_t control) {
        if (!started_) {
            Set(SPP_DATA, data);
            Set(SPP_CONTROL, control);
            Start();
        } else {
            ++time_;
            bool stamped = false;
            for (std::size_t i = 0; i < kLineCount; ++i) {
                if (kLines[i].reg == SPP_STATUS) {
                    Change(i, 'x', &stamped);
                }
            }
            Update(SPP_DATA, data, &stamped);
            Update(SPP_CONTROL, control, &stamped);
        }
        Flush();
    }

    // One port access: the byte written to or read from `reg`.
    void Access(SppRegister reg, std::uint8_t value) {
        ++time_;
        bool stamped = false;
        Update(reg, value, &stamped);
        if (reg == SPP_STATUS) {
            Flush();  // the program is waiting on an input: let a viewer see the file so far
        }
    }

private:
    void Set(SppRegister reg, std::uint8_t value) {
        for (std::size_t i = 0; i < kLineCount; ++i) {
            if (kLines[i].reg == reg) {
                levels_[i] = (value & kLines[i].mask) ? '1' : '0';
            }
        }
    }

    void Update(SppRegister reg, std::uint8_t value, bool* stamped) {
        for (std::size_t i = 0; i < kLineCount; ++i) {
            if (kLines[i].reg == reg) {
                Change(i, (value & kLines[i].mask) ? '1' : '0', stamped);
            }
        }
    }

    void Change(std::size_t line, char level, bool* stamped) {
        if (levels_[line] == level) {
            return;
        }
        if (!*stamped) {
            std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(time_));
            *stamped = true;
        }
        levels_[line] = level;
        std::fprintf(file_, "%c%c\n", level, IdOf(line));
    }

    void Start() {
        if (started_) {
            return;
        }
        started_ = true;
        std::fputs("#0\n$dumpvars\n", file_);
        for (std::size_t i = 0; i < kLineCount; ++i) {
            std::fprintf(file_, "%c%c\n", levels_[i], IdOf(i));
        }
        std::fputs("$end\n", file_);
    }

    void Flush() {
        if (std::fflush(file_) != 0 || std::ferror(file_)) {
            Fail(errno);
        }
    }

    // A trace that stops being written is reported once, never lost in silence.
    void Fail(int err) {
        if (!failed_) {
            failed_ = true;
            std::fprintf(stderr, "pinwork: writing the trace file %s failed: %s\n", path_.c_str(),
                         std::strerror(err != 0 ? err : EIO));
        }
    }

    std::FILE* file_;
    std::string path_;
    std::uint64_t time_ = 0;
    bool started_ = false;
    bool failed_ = false;
    std::array<char, kLineCount> levels_{};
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

std::shared_ptr<VcdTrace> OpenVcdTrace(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        if (error != nullptr) {
            *error = "cannot create the trace file " + path + ": " + std::strerror(errno);
        }
        return nullptr;
    }
    return std::make_shared<VcdTrace>(file, path);
}

std::unique_ptr<PortBackend> TracePort(std::unique_ptr<PortBackend> inner,
                                       std::shared_ptr<VcdTrace> trace) {
    if (!inner || !trace) {
        return inner;
    }
    return std::make_unique<TracedPort>(std::move(inner), std::move(trace));
}
