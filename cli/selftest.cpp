#include "cli/selftest.h"

#include <cmath>
#include <cstdlib>

#include "app/state.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "platform/io.h"
#include "port/spp_lines.h"
#include "spi/spi.h"

namespace cli {
namespace {

// Bits 7 to 3 of the status register are the five input lines; the rest read as nothing.
constexpr std::uint8_t kStatusLines = STATUS_LINES;
// The four output lines of the control register; the bits above are direction and
// interrupt enable, which are left alone.
constexpr std::uint8_t kControlLines = CONTROL_LINES;
// Each line on and off at least once, alone and beside its neighbours.
constexpr std::uint8_t kControlPatterns[] = {0x05, 0x0A, 0x0F, 0x00};

void CheckStatus(SelfTestResult* r) {
    r->firstStatus = static_cast<std::uint8_t>(inp(App.StatusPort) & kStatusLines);
    for (int i = 1; i < kSelfTestStatusReads; ++i) {
        if ((inp(App.StatusPort) & kStatusLines) != r->firstStatus) ++r->statusChanges;
    }
}

// 0xAA and 0x55 set each line against its neighbours, then the nibbles, all off, the top
// line alone and all on. The order keeps the DAC from taking a word: whenever its chip
// select (bit 7) is low the clock (bit 5) is low and stays low until chip select is high
// again, so the converter sees no rising clock edge while selected.
constexpr std::uint8_t kDataPatterns[] = {0xAA, 0x55, 0x0F, 0x00, 0x80, 0xFF, 0xF0};

void CheckData(SelfTestResult* r) {
    const std::uint8_t original = inp(App.LptBase);
    for (std::uint8_t pattern : kDataPatterns) {
        outp(App.LptBase, pattern);
        const std::uint8_t read = inp(App.LptBase);
        ++r->dataPatterns;
        if (read != pattern && r->dataMismatches++ == 0) {
            r->dataWrote = pattern;
            r->dataRead = read;
        }
    }
    outp(App.LptBase, original);
}

void CheckControl(SelfTestResult* r) {
    const std::uint8_t original = inp(App.ControlPort);
    const std::uint8_t kept = static_cast<std::uint8_t>(original & ~kControlLines);
    for (std::uint8_t pattern : kControlPatterns) {
        const std::uint8_t wrote = static_cast<std::uint8_t>(kept | pattern);
        outp(App.ControlPort, wrote);
        const std::uint8_t read = inp(App.ControlPort);
        ++r->controlPatterns;
        if ((read & kControlLines) != pattern && r->controlMismatches++ == 0) {
            r->controlWrote = wrote;
            r->controlRead = read;
        }
    }
    outp(App.ControlPort, original);
}

// Each point: the DAC set, then one ADC conversion of its output.
void CheckLoopback(SelfTestResult* r) {
    r->loopbackRun = true;
    for (int i = 0; i < kSelfTestLoopbackPoints; ++i) {
        LoopbackPoint p{};
        p.volts = FULL_SCALE_VOLTS * i / (kSelfTestLoopbackPoints - 1);
        p.dacCode = DacCommand(0, p.volts).code;
        p.adcCode = AdcCode(AdcCommand(0));
        r->points.push_back(p);
    }
    DacCommand(0, 0.0);
    ScoreLoopback(r);
}

}  // namespace

void ScoreLoopback(SelfTestResult* r) {
    r->notReady = 0;
    r->worstError = 0;
    for (const LoopbackPoint& p : r->points) {
        if (p.adcCode < 0) {
            ++r->notReady;
        } else {
            // An ADC that reads low is as wrong as one that reads high.
            r->worstError = std::max(r->worstError, std::abs(p.adcCode - p.dacCode));
        }
    }
}

namespace {

const char* Verdict(bool passed) { return passed ? "pass" : "FAIL"; }

void PrintText(std::FILE* out, const SelfTestResult& r) {
    std::fprintf(out, "Self-test of the port at %Xh\n", unsigned{r.address});
    std::fprintf(out, "  status lines      %s  %d reads", Verdict(r.StatusPassed()),
                 kSelfTestStatusReads);
    if (r.StatusPassed()) std::fprintf(out, ", all 0x%02X (bits 7..3)\n", unsigned{r.firstStatus});
    else std::fprintf(out, ", %d differed from the first: a line floats or moves\n", r.statusChanges);
    if (!r.controlChecked) {
        std::fprintf(out, "  control register  not checked: the kernel answers from its own "
                          "copy\n");
    } else {
        std::fprintf(out, "  control register  %s  %d patterns", Verdict(r.ControlPassed()),
                     r.controlPatterns);
        if (r.ControlPassed()) std::fprintf(out, " read back as written\n");
        else std::fprintf(out, ", %d read back wrong (wrote 0x%02X, read 0x%02X)\n",
                          r.controlMismatches, unsigned{r.controlWrote}, unsigned{r.controlRead});
    }
    std::fprintf(out, "  data register     %s  %d patterns", Verdict(r.DataPassed()),
                 r.dataPatterns);
    if (r.DataPassed()) std::fprintf(out, " read back as written\n");
    else std::fprintf(out, ", %d read back wrong (wrote 0x%02X, read 0x%02X): the data lines "
                           "do not answer\n",
                      r.dataMismatches, unsigned{r.dataWrote}, unsigned{r.dataRead});
    if (!r.loopbackRun) {
        std::fprintf(out, "  DAC -> ADC        not run (--no-loopback)\n");
    } else if (r.notReady > 0) {
        std::fprintf(out, "  DAC -> ADC        FAIL  the ADC never signalled ready at %d of %d "
                          "points: check its power and pins 6, 7 and 15\n",
                     r.notReady, kSelfTestLoopbackPoints);
    } else {
        std::fprintf(out, "  DAC -> ADC        %s  %d points over 0 to 2.5 V, largest error %d "
                          "codes (limit %d)\n",
                     Verdict(r.LoopbackPassed()), kSelfTestLoopbackPoints, r.worstError,
                     kSelfTestLoopbackLimit);
    }
    std::fprintf(out, "Result: %s\n", r.Passed() ? "pass" : "FAIL");
}

void PrintCsv(std::FILE* out, const SelfTestResult& r) {
    std::fprintf(out, "check,passed,measured,limit\n");
    std::fprintf(out, "status_stable,%d,%d,0\n", r.StatusPassed(), r.statusChanges);
    // A check not made has empty passed and measured fields.
    if (r.controlChecked) {
        std::fprintf(out, "control_readback,%d,%d,0\n", r.ControlPassed(), r.controlMismatches);
    } else {
        std::fprintf(out, "control_readback,,,0\n");
    }
    std::fprintf(out, "data_readback,%d,%d,0\n", r.DataPassed(), r.dataMismatches);
    if (r.loopbackRun) {
        std::fprintf(out, "loopback,%d,", r.LoopbackPassed());
        if (r.notReady == 0) std::fprintf(out, "%d", r.worstError);
        std::fprintf(out, ",%d\n", kSelfTestLoopbackLimit);
    }
}

void PrintJson(std::FILE* out, const SelfTestResult& r) {
    std::fprintf(out,
                 "{\"address\":%u,\"passed\":%s,"
                 "\"status_stable\":{\"passed\":%s,\"reads\":%d,\"changes\":%d,\"value\":%u},"
                 "\"control_readback\":",
                 unsigned{r.address}, r.Passed() ? "true" : "false",
                 r.StatusPassed() ? "true" : "false", kSelfTestStatusReads, r.statusChanges,
                 unsigned{r.firstStatus});
    if (r.controlChecked) {
        std::fprintf(out, "{\"passed\":%s,\"patterns\":%d,\"mismatches\":%d}",
                     r.ControlPassed() ? "true" : "false", r.controlPatterns,
                     r.controlMismatches);
    } else {
        // The check made no reading: null, with the reason.
        std::fprintf(out, "{\"passed\":null,\"not_checked\":\"the kernel answers from its "
                          "own copy\"}");
    }
    std::fprintf(out, ",\"data_readback\":{\"passed\":%s,\"patterns\":%d,\"mismatches\":%d}",
                 r.DataPassed() ? "true" : "false", r.dataPatterns, r.dataMismatches);
    if (!r.loopbackRun) {
        std::fprintf(out, ",\"loopback\":null}\n");
        return;
    }
    std::fprintf(out, ",\"loopback\":{\"passed\":%s,\"limit\":%d,\"not_ready\":%d,",
                 r.LoopbackPassed() ? "true" : "false", kSelfTestLoopbackLimit, r.notReady);
    if (r.notReady == 0) std::fprintf(out, "\"max_error\":%d,\"points\":[", r.worstError);
    else std::fprintf(out, "\"max_error\":null,\"points\":[");
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        const LoopbackPoint& p = r.points[i];
        std::fprintf(out, "%s{\"volts\":%s,\"dac_code\":%d,\"adc_code\":", i == 0 ? "" : ",",
                     FormatVolts(p.volts).c_str(), p.dacCode);
        if (p.adcCode < 0) std::fprintf(out, "null}");
        else std::fprintf(out, "%d}", p.adcCode);
    }
    std::fprintf(out, "]}}\n");
}

}  // namespace

SelfTestResult RunSelfTest(bool loopback) {
    SelfTestResult result;
    result.address = App.LptBase;
    CheckStatus(&result);
    result.controlChecked = !ControlReadIsCopy();
    if (result.controlChecked) CheckControl(&result);
    CheckData(&result);
    if (loopback) CheckLoopback(&result);
    return result;
}

void PrintSelfTest(std::FILE* out, OutputFormat format, const SelfTestResult& result) {
    switch (format) {
    case OutputFormat::kText: PrintText(out, result); break;
    case OutputFormat::kCsv: PrintCsv(out, result); break;
    case OutputFormat::kJson: PrintJson(out, result); break;
    }
    std::fflush(out);
}

}  // namespace cli
