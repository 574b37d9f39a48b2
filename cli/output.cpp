/*
 * Turns the results of the port and converter commands into text, CSV or JSON. The two constant
 * line tables supply names, keys and pins, so headings and values come out in the same order. The
 * functions for single results write everything and flush. Monitor output is a header followed by
 * rows, and both must be given the same format and timestamp style or the columns will not match.
 * A row is built in a RowBuffer first, so the monitor loop can batch it for output and publish it
 * without formatting it twice.
 */
#include "cli/output.h"

#include <charconv>
#include <chrono>

#include "port/spp.h"
#include "port/spp_lines.h"
#include "spi/spi.h"
#include "spi/spi_lines.h"

namespace cli {
namespace {

struct Line {
    const char* name;  // as the port's signal is called
    const char* key;   // CSV column and JSON member
    int pin;           // on the 25-pin connector
    // The bit this line occupies in its register; LineBit uses it to pick the line out of a status
    // byte.
    std::uint8_t mask;
};

// The status lines, highest bit first; the panel shows the first four, ERROR carries the
// ADC's serial output.
constexpr Line kStatusLines[] = {
    {"BUSY", "busy", 11, STATUS_BUSY},
    {"ACK", "ack", 10, STATUS_ACK},
    {"PAPER END", "paper_end", 12, STATUS_PAPER_END},
    {"SELECT", "select", 13, STATUS_SELECT},
    {"ERROR", "error", 15, STATUS_ERROR},
};
// Monitor headers and rows take this many entries from the front of kStatusLines, so ERROR, being
// last, stays out of them. Reordering that table changes which lines the monitor shows.
constexpr int kPanelStatusLines = 4;

// Indexed in step with the array in LineOn: both must keep the order strobe, autofeed, init,
// select in.
constexpr Line kControlLines[] = {
    {"STROBE", "strobe", 1, CONTROL_STROBE},
    {"AUTOFEED", "autofeed", 14, CONTROL_AUTOFEED},
    {"INIT", "init", 16, CONTROL_INIT},
    {"SELECT IN", "select_in", 17, CONTROL_SELECT_IN},
};

// A line's value as text: a register bit, or with pin levels the level at the pin.
const char* Level(int bit, bool pinLevels) {
    // Only the wording depends on pinLevels. Any inversion between register and pin has been
    // applied to the value before it gets here.
    if (pinLevels) return bit != 0 ? "high" : "low";
    return bit != 0 ? "bit 1" : "bit 0";
}

// The index is a position in kControlLines, 0 to 3, and is not checked.
bool LineOn(const ControlLines& lines, int index) {
    const bool on[] = {lines.strobe, lines.autoFeed, lines.init, lines.selectIn};
    return on[index];
}

// Gives eight digits, highest bit first, leading zeros kept: 0x05 becomes 0b00000101.
std::string Binary(std::uint8_t value) {
    std::string text = "0b";
    for (int bit = 7; bit >= 0; --bit) text += ((value >> bit) & 1) != 0 ? '1' : '0';
    return text;
}

// Pushes the result out of the stdio buffer at once. RunMonitor checks the stream right after the
// header, and a write failure such as a full disk would not show there while the text was still
// buffered.
void Done(std::FILE* out) {
    std::fflush(out);
}

}  // namespace

// Goes through the same AddVolts as the monitor rows, so a voltage reads alike in single results
// and in logs.
std::string FormatVolts(double volts) {
    RowBuffer text;
    text.AddVolts(volts);
    return std::string(text.view());
}

void PrintData(std::FILE* out, OutputFormat format, std::uint16_t address, std::uint8_t value) {
    switch (format) {
    case OutputFormat::kText:
        std::fprintf(out, "Data register at %Xh: wrote 0x%02X (%s, %u)\n", unsigned{address},
                     unsigned{value}, Binary(value).c_str(), unsigned{value});
        break;
    case OutputFormat::kCsv:
        std::fprintf(out, "address,written\n%u,%u\n", unsigned{address}, unsigned{value});
        break;
    case OutputFormat::kJson:
        std::fprintf(out, "{\"address\":%u,\"written\":%u}\n", unsigned{address},
                     unsigned{value});
        break;
    }
    Done(out);
}

// With pinLevels the status byte already has bit 7 flipped, so it is not the raw register: a raw
// 0x80 arrives as 0x00 and BUSY prints as low.
void PrintStatus(std::FILE* out, OutputFormat format, std::uint16_t address,
                 std::uint8_t status, bool pinLevels) {
    switch (format) {
    case OutputFormat::kText:
        std::fprintf(out, "Status register at %Xh: 0x%02X, %s\n", unsigned{address},
                     unsigned{status},
                     pinLevels ? "as pin levels" : "register bits (BUSY: bit 1 = pin 11 low)");
        for (const Line& line : kStatusLines) {
            std::fprintf(out, "  %-10s pin %-3d %s%s\n", line.name, line.pin,
                         Level(LineBit(status, line.mask), pinLevels),
                         line.mask == STATUS_ERROR ? "  (the ADC's serial output)" : "");
        }
        break;
    case OutputFormat::kCsv:
        // The CSV form records neither the address nor whether the values are pin levels; a reader
        // has to know that from the command given.
        std::fprintf(out, "status");
        for (const Line& line : kStatusLines) std::fprintf(out, ",%s", line.key);
        std::fprintf(out, "\n%u", unsigned{status});
        for (const Line& line : kStatusLines) std::fprintf(out, ",%d", LineBit(status, line.mask));
        std::fprintf(out, "\n");
        break;
    case OutputFormat::kJson:
        std::fprintf(out, "{\"address\":%u,\"status\":%u,\"pin_levels\":%s", unsigned{address},
                     unsigned{status}, pinLevels ? "true" : "false");
        for (const Line& line : kStatusLines) {
            std::fprintf(out, ",\"%s\":%d", line.key, LineBit(status, line.mask));
        }
        std::fprintf(out, "}\n");
        break;
    }
    Done(out);
}

// The lines are shown as the caller asked for them, not decoded from the written byte. With pin
// levels the two can differ, because the port inverts some control lines in hardware.
void PrintControl(std::FILE* out, OutputFormat format, std::uint16_t address,
                  std::uint8_t written, const ControlLines& lines, bool pinLevels) {
    switch (format) {
    case OutputFormat::kText:
        std::fprintf(out, "Control register at %Xh: wrote 0x%02X, %s\n", unsigned{address},
                     unsigned{written}, pinLevels ? "from pin levels" : "from register bits");
        for (int i = 0; i < 4; ++i) {
            std::fprintf(out, "  %-10s pin %-3d %s\n", kControlLines[i].name,
                         kControlLines[i].pin, Level(LineOn(lines, i) ? 1 : 0, pinLevels));
        }
        break;
    case OutputFormat::kCsv:
        std::fprintf(out, "address,written");
        for (const Line& line : kControlLines) std::fprintf(out, ",%s", line.key);
        std::fprintf(out, "\n%u,%u", unsigned{address}, unsigned{written});
        for (int i = 0; i < 4; ++i) std::fprintf(out, ",%d", LineOn(lines, i) ? 1 : 0);
        std::fprintf(out, "\n");
        break;
    case OutputFormat::kJson:
        std::fprintf(out, "{\"address\":%u,\"written\":%u,\"pin_levels\":%s", unsigned{address},
                     unsigned{written}, pinLevels ? "true" : "false");
        for (int i = 0; i < 4; ++i) {
            std::fprintf(out, ",\"%s\":%d", kControlLines[i].key, LineOn(lines, i) ? 1 : 0);
        }
        std::fprintf(out, "}\n");
        break;
    }
    Done(out);
}

void PrintAdc(std::FILE* out, OutputFormat format, double volts) {
    const std::string v = FormatVolts(volts);
    // The code is worked back from the volts at 4096 / 2.5 = 1638.4 codes per volt, so 1.25 V
    // gives 2048. A negative reading gives -1.
    const int code = AdcCode(volts);
    switch (format) {
    case OutputFormat::kText:
        // The top code, 4095 or about 2.4994 V, can be a true full-scale input or a missing
        // converter. Only the text form says so; users of CSV and JSON must test the code
        // themselves.
        std::fprintf(out, "ADC: %s V (code %d)%s\n", v.c_str(), code,
                     code == CONVERTER_STEPS - 1
                         ? ", full scale; an ADC that is not fitted reads this too, "
                           "its line floats high"
                         : "");
        break;
    case OutputFormat::kCsv:
        std::fprintf(out, "adc_volts,code\n%s,%d\n", v.c_str(), code);
        break;
    case OutputFormat::kJson:
        std::fprintf(out, "{\"adc_volts\":%s,\"code\":%d}\n", v.c_str(), code);
        break;
    }
    Done(out);
}

// Requested and sent volts can differ without clamping, since one step of the 12-bit code is about
// 0.00061 V.
void PrintDac(std::FILE* out, OutputFormat format, double requested, const DacResult& dac) {
    const std::string asked = FormatVolts(requested);
    const std::string sent = FormatVolts(dac.sentVolts);
    switch (format) {
    case OutputFormat::kText:
        // The clamping notice is a line of its own, so the text form has one line or two. CSV and
        // JSON keep their shape and carry a flag instead.
        if (dac.clamped) {
            std::fprintf(out, "DAC: %s V is outside its range of 0 to %s V: clamped\n",
                         asked.c_str(), FormatVolts(FULL_SCALE_VOLTS).c_str());
        }
        std::fprintf(out, "DAC: sent code %d (0x%03X), which stands for %s V\n", dac.code,
                     static_cast<unsigned>(dac.code), sent.c_str());
        break;
    case OutputFormat::kCsv:
        std::fprintf(out, "requested_volts,code,volts,clamped\n%s,%d,%s,%d\n", asked.c_str(),
                     dac.code, sent.c_str(), dac.clamped ? 1 : 0);
        break;
    case OutputFormat::kJson:
        std::fprintf(out, "{\"requested_volts\":%s,\"code\":%d,\"volts\":%s,\"clamped\":%s}\n",
                     asked.c_str(), dac.code, sent.c_str(), dac.clamped ? "true" : "false");
        break;
    }
    Done(out);
}

// Expects nanoseconds from 0 to 999999999, which RunMonitor ensures by rounding the seconds down.
// Fractions are cut, not rounded, so 999999999 ns prints as .999 in ISO style and never has to
// carry into the seconds. For kNone the result is empty.
std::string FormatWallClock(Timestamps style, long long seconds, long nanoseconds) {
    char text[64] = "";
    if (style == Timestamps::kUnix) {
        // The fraction is microseconds padded to six digits: 5000000 ns becomes .005000. Without
        // the padding it would read as half a second.
        std::snprintf(text, sizeof text, "%lld.%06ld", seconds, nanoseconds / 1000);
    } else if (style == Timestamps::kIso) {
        // The civil date in UTC from the calendar arithmetic of <chrono>, which needs no C
        // library time zone call.
        namespace ch = std::chrono;
        const ch::sys_seconds t{ch::seconds{seconds}};
        // Rounding down to the day keeps the remainder from going negative, even before 1970. For
        // 90061 seconds the day is 1 and the remainder 3661 s, which prints as 01:01:01 on 2
        // January 1970.
        const ch::sys_days day = ch::floor<ch::days>(t);
        const ch::year_month_day date{day};
        const ch::hh_mm_ss<ch::seconds> time{t - day};
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02lld.%03ldZ",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<long long>(time.seconds().count()), nanoseconds / 1000000);
    }
    return text;
}

// JSON gets no header, as each row names its own members; the call then only flushes.
void PrintMonitorHeader(std::FILE* out, OutputFormat format, bool statusPins,
                        Timestamps timestamps) {
    const bool stamped = timestamps != Timestamps::kNone;
    if (format == OutputFormat::kCsv) {
        std::fprintf(out, "time_s%s,adc_volts", stamped ? ",timestamp" : "");
        for (int i = 0; i < kPanelStatusLines; ++i) std::fprintf(out, ",%s", kStatusLines[i].key);
        std::fprintf(out, ",control\n");
    } else if (format == OutputFormat::kText) {
        // Each heading is as wide as the two-space gap plus its stamp: 2 + 24 characters for ISO,
        // 2 + 17 for Unix seconds of ten digits. A change to FormatWallClock's output must be
        // matched here.
        const char* stampHeading = timestamps == Timestamps::kIso    ? "  wall clock (UTC)        "
                                   : timestamps == Timestamps::kUnix ? "  Unix time (s)    "
                                                                     : "";
        std::fprintf(out,
                     "  time (s)%s  ADC (V)             BUSY ACK PE SEL  control   (status %s)\n",
                     stampHeading, statusPins ? "as pin levels" : "register bits");
    }
    Done(out);
}

// Appends to the buffer and returns a view of its whole contents, so pass an empty buffer for each
// row and keep it alive while the view is in use. The stamp is ignored when timestamps is kNone.
std::string_view FormatMonitorRow(RowBuffer* text, OutputFormat format, double seconds,
                                  const TickRow& row, Timestamps timestamps,
                                  std::string_view stamp) {
    RowBuffer& t = *text;
    const bool stamped = timestamps != Timestamps::kNone;
    switch (format) {
    case OutputFormat::kText: {
        // "%10.3f  %-18s  %4d %3d %2d %3d  0x%02X": the columns under the header's names.
        const std::size_t time = t.size();
        // Padding works from the offset taken before the field was added, so what precedes it is
        // untouched: 0.500 gets five spaces in front to fill ten columns.
        t.AddFixed3(seconds);
        t.PadLeft(time, 10);
        if (stamped) {
            t.Add("  ");
            t.Add(stamp);
        }
        t.Add("  ");
        const std::size_t adc = t.size();
        t.AddVolts(row.adcVolts);
        t.PadRight(adc, 18);
        // These gaps put each digit under the last letter of its heading. For BUSY that is the
        // two-space gap plus three spaces of a four-wide column.
        constexpr std::string_view kLead[kPanelStatusLines] = {"     ", "   ", "  ", "   "};
        for (int i = 0; i < kPanelStatusLines; ++i) {
            t.Add(kLead[i]);
            t.Add(LineBit(row.status, kStatusLines[i].mask) != 0 ? '1' : '0');
        }
        t.Add("  0x");
        t.AddHex2(row.control);
        // Added after the last column so that the row stays aligned with the others.
        if (row.adcVolts < 0.0) t.Add("  ADC never signalled ready");
        break;
    }
    case OutputFormat::kCsv:
        t.AddFixed3(seconds);
        if (stamped) {
            t.Add(',');
            t.Add(stamp);
        }
        t.Add(',');
        t.AddVolts(row.adcVolts);
        for (int i = 0; i < kPanelStatusLines; ++i) {
            t.Add(LineBit(row.status, kStatusLines[i].mask) != 0 ? ",1" : ",0");
        }
        t.Add(',');
        t.AddUnsigned(row.control);
        break;
    case OutputFormat::kJson:
        t.Add("{\"time_s\":");
        t.AddFixed3(seconds);
        if (stamped) {
            // ISO text is a JSON string; Unix seconds are a number.
            const bool quoted = timestamps == Timestamps::kIso;
            t.Add(quoted ? ",\"timestamp\":\"" : ",\"timestamp\":");
            t.Add(stamp);
            if (quoted) t.Add('"');
        }
        // No reading is null in JSON, as in selftest's report; text and CSV keep -1.0.
        t.Add(",\"adc_volts\":");
        if (row.adcVolts < 0.0) t.Add("null");
        else t.AddVolts(row.adcVolts);
        for (int i = 0; i < kPanelStatusLines; ++i) {
            // The key's opening quote is added here and its closing quote comes with the value,
            // giving for example ,"busy":1.
            t.Add(",\"");
            t.Add(kStatusLines[i].key);
            t.Add(LineBit(row.status, kStatusLines[i].mask) != 0 ? "\":1" : "\":0");
        }
        t.Add(",\"control\":");
        t.AddUnsigned(row.control);
        t.Add('}');
        break;
    }
    // Ends the row in all three formats. RunMonitor cuts exactly one character before publishing,
    // so this must stay a single one.
    t.Add('\n');
    return t.view();
}

// Flushes after each row, unlike RunMonitor, which collects formatted rows in PendingRows.
void PrintMonitorRow(std::FILE* out, OutputFormat format, double seconds, const TickRow& row,
                     Timestamps timestamps, std::string_view stamp) {
    RowBuffer text;
    FormatMonitorRow(&text, format, seconds, row, timestamps, stamp);
    text.WriteTo(out);
    Done(out);
}

}  // namespace cli
