// The bench's settings on the command line (--bench-lpt1 WORD, ...) and the plug-in that
// offers them with --bench.
#include "bench/bench_backend.h"

#include <memory>

#include "platform/core/messages.h"
#include "platform/core/option_values.h"
#include "port/spp_lines.h"

namespace bench {

namespace {

// Handles both BIOS words: the caller passes just the two LPT option names, so whatever is not
// --bench-lpt1 goes to lpt2. A refused value sets the error and leaves the option as it was.
void TakeWord(const std::string& name, const std::string& value, BenchOptions* o,
              std::string* error) {
    unsigned long word = 0;
    // The 0xFFFF limit is what lets the casts below keep the whole value. A word of 0 is stored
    // like any other, so ConfigureBoard writes 0 over the default base, whereas an option not
    // given keeps that default.
    if (!ParseNumber(value, true, 0xFFFF, &word)) {
        *error = name + ": " + Quoted(value) + " is no 16-bit word (e.g. 0x378, 378h, 888, 0)";
    } else if (name == "--bench-lpt1") {
        o->lpt1 = static_cast<std::uint16_t>(word);
    } else {
        o->lpt2 = static_cast<std::uint16_t>(word);
    }
}

// One setting and its value, named `name`.
void TakeSetting(const std::string& name, const std::string& value, BenchOptions* o,
                 std::string* error) {
    // Each name offered by BenchPlugin needs a branch here: an unmatched name falls through with
    // neither a value stored nor an error set. A setting given twice keeps the later valid value.
    unsigned long n = 0;
    double volts = 0;
    if (name == "--bench-lpt1" || name == "--bench-lpt2") {
        TakeWord(name, value, o, error);
    } else if (name == "--bench-adc") {
        if (value == "ok") o->adcFault = AdcFault::kNone;
        else if (value == "absent") o->adcFault = AdcFault::kAbsent;
        else if (value == "dead") o->adcFault = AdcFault::kDead;
        else *error = "--bench-adc: " + Quoted(value) + " is none of ok, absent, dead";
    } else if (name == "--bench-adc-volts") {
        // Storing any voltage, even 0, ends the DAC loopback once the board is configured, because
        // ConfigureBoard tests whether a value is present, not its size.
        if (ParseDecimalVolts(value, &volts)) o->adcVolts = volts;
        else *error = "--bench-adc-volts: " + Quoted(value) + " is no voltage";
    } else if (name == "--bench-status") {
        // These are pin levels, not register bits. 0xA0 sets bits 7 and 5, so pins 11 and 12 go
        // high and pins 10 and 13 low; the inverted BUSY line then reads back as 0. 0xA8 is
        // refused because bit 3 lies outside the mask: pin 15 is driven by the ADC.
        if (ParseNumber(value, true, 0xFF, &n) && (n & ~STATUS_INDICATORS) == 0) {
            o->status = static_cast<std::uint8_t>(n);
        } else {
            *error = "--bench-status: " + Quoted(value) +
                     " is no set of levels (bits 7..4 = pins 11, 10, 12, 13, e.g. 0xF0)";
        }
    } else if (name == "--bench-conversion-reads") {
        if (ParseNumber(value, true, 1000000, &n)) o->conversionReads = static_cast<int>(n);
        else *error = "--bench-conversion-reads: " + Quoted(value) + " is no count";
    }
}

}  // namespace

void BenchSettings::Set(const std::string& option, const std::string& value, std::string* error) {
    // Values just collect in options; the board is untouched until Install.
    TakeSetting(option, value, &options, error);
}

BackendPlugin BenchPlugin() {
    const char* const group = "Bench settings (with --bench):";
    BackendPlugin plugin;
    plugin.option = {"--bench", 0, ValueKind::kNone, "", "", "Port and engine options:",
                     "run on the simulated bench (virtual port, ADC, DAC): no hardware is "
                     "reached", "pinwork-cli --bench adc", "pinwork --bench"};
    // The option names must match the strings compared in TakeSetting, and the words listed for
    // --bench-adc the ones it accepts.
    plugin.settings = {
        {"--bench-lpt1", 0, ValueKind::kText, "WORD", "", group,
         "BIOS word of LPT1 (default 0x378; 0 = no port)",
         "pinwork-cli --bench --bench-lpt1 0x3BC ports", "pinwork --bench --bench-lpt1 0x3BC"},
        {"--bench-lpt2", 0, ValueKind::kText, "WORD", "", group,
         "BIOS word of LPT2 (default 0x278; 0 = no port)",
         "pinwork-cli --bench --bench-lpt2 0 ports", "pinwork --bench --bench-lpt2 0"},
        {"--bench-adc", 0, ValueKind::kWord, "ok|absent|dead", "ok absent dead", group,
         "ADC fault: none, not fitted (line floats high), output stuck low (never ready)",
         "pinwork-cli --bench --bench-adc absent adc", "pinwork --bench --bench-adc dead"},
        {"--bench-adc-volts", 0, ValueKind::kText, "V", "", group,
         "fixed ADC input instead of the DAC loopback",
         "pinwork-cli --bench --bench-adc-volts 1.5 adc", "pinwork --bench --bench-adc-volts 1.5"},
        {"--bench-status", 0, ValueKind::kText, "LEVELS", "", group,
         "levels of the status pins as bits 7..4 = pins 11 (BUSY), 10 (ACK), 12 (PAPER END), "
         "13 (SELECT), e.g. 0xA0",
         "pinwork-cli --bench --bench-status 0xA0 status", "pinwork --bench --bench-status 0xA0"},
        {"--bench-conversion-reads", 0, ValueKind::kText, "N", "", group,
         "status reads the ADC stays busy per conversion",
         "pinwork-cli --bench --bench-conversion-reads 3 adc",
         "pinwork --bench --bench-conversion-reads 3"},
    };
    // Each call makes a fresh object, so no setting carries over from an earlier one.
    plugin.newSettings = [] { return std::make_unique<BenchSettings>(); };
    return plugin;
}

}  // namespace bench
