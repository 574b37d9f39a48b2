#include "platform/core/engine_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "bench/bench.h"
#include "platform/io/direct_port.h"
#include "platform/memory.h"
#include "platform/io/port_backend.h"
#include "platform/io/ppdev_port.h"
#include "platform/io/trace_port.h"
#include "platform/core/verbose.h"

namespace {

bool ParseVolts(const std::string& text, double* volts) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    *volts = v;
    return true;
}

// Splits "--name=value" and "--name value"; returns false when a value is missing.
bool TakeValue(const std::vector<std::string>& args, std::size_t* i, const std::string& name,
               std::string* value) {
    const std::string& arg = args[*i];
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    if (*i + 1 >= args.size()) {
        return false;
    }
    *value = args[++*i];
    return true;
}

bool IsOption(const std::string& arg, const std::string& name) {
    return arg == name || arg.rfind(name + "=", 0) == 0;
}

// Takes one engine option at args[*i]; returns false if it is none. A bad value of an engine
// option is put into `error`.
bool TakeOption(const std::vector<std::string>& args, std::size_t* i, EngineOptions* o,
                std::string* error, bool* benchSetting) {
    const std::string& arg = args[*i];
    std::string value;
    auto need = [&](const char* name) {
        if (!TakeValue(args, i, name, &value)) {
            *error = std::string("option ") + name + " needs a value";
            return false;
        }
        return true;
    };
    if (arg == "--help" || arg == "-h") {
        o->help = true;
    } else if (arg == "--version" || arg == "-V") {
        o->version = true;
    } else if (arg == "--verbose") {
        o->verbose = true;
    } else if (arg == "--bench") {
        o->backend = PortBackendKind::kBench;
    } else if (arg == "--direct-io") {
        o->backend = PortBackendKind::kDirect;
    } else if (IsOption(arg, "--trace")) {
        if (need("--trace")) o->traceFile = value;
    } else if (IsOption(arg, "--bench-lpt1") || IsOption(arg, "--bench-lpt2")) {
        const std::string name = arg.substr(0, 12);
        unsigned long word = 0;
        if (need(name.c_str())) {
            if (!ParseNumber(value, true, 0xFFFF, &word)) {
                *error = name + ": '" + value + "' is no 16-bit word (e.g. 0x378, 378h, 888, 0)";
            } else if (name == "--bench-lpt1") {
                o->benchLpt1 = static_cast<std::uint16_t>(word);
            } else {
                o->benchLpt2 = static_cast<std::uint16_t>(word);
            }
        }
        *benchSetting = true;
    } else if (IsOption(arg, "--bench-adc")) {
        if (need("--bench-adc")) {
            if (value == "ok") o->benchAdcFault = BenchAdcFault::kNone;
            else if (value == "absent") o->benchAdcFault = BenchAdcFault::kAbsent;
            else if (value == "dead") o->benchAdcFault = BenchAdcFault::kDead;
            else *error = "--bench-adc: '" + value + "' is none of ok, absent, dead";
        }
        *benchSetting = true;
    } else if (IsOption(arg, "--bench-adc-volts")) {
        double volts = 0;
        if (need("--bench-adc-volts")) {
            if (ParseVolts(value, &volts)) o->benchAdcVolts = volts;
            else *error = "--bench-adc-volts: '" + value + "' is no voltage";
        }
        *benchSetting = true;
    } else if (IsOption(arg, "--bench-status")) {
        unsigned long levels = 0;
        if (need("--bench-status")) {
            if (ParseNumber(value, true, 0xFF, &levels) && (levels & 0x0F) == 0) {
                o->benchStatus = static_cast<std::uint8_t>(levels);
            } else {
                *error = "--bench-status: '" + value +
                         "' is no set of levels (bits 7..4 = pins 11, 10, 12, 13, e.g. 0xF0)";
            }
        }
        *benchSetting = true;
    } else if (IsOption(arg, "--bench-conversion-reads")) {
        unsigned long reads = 0;
        if (need("--bench-conversion-reads")) {
            if (ParseNumber(value, true, 1000000, &reads)) o->benchConversionReads = static_cast<int>(reads);
            else *error = "--bench-conversion-reads: '" + value + "' is no count";
        }
        *benchSetting = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The BIOS data area of a machine whose /dev/mem this user may not read (no root, or kernel
// lockdown): the words of LPT1 to LPT3 are rebuilt from the kernel's own port list. The BIOS
// numbers the legacy ports in the order it probes them, 3BCh, 378h, 278h, which is the order
// taken here; ports at other addresses (add-in cards) have no BIOS word.
PhysicalMemorySource BiosWordsWithKernelFallback(PhysicalMemorySource primary,
                                                 std::string procRoot) {
    return [primary = std::move(primary), procRoot = std::move(procRoot), noted = false](
               std::uint32_t address, void* dest, std::size_t count, std::string* why) mutable {
        if (primary(address, dest, count, why)) {
            return true;
        }
        constexpr std::uint32_t kFirstWord = 0x408;
        constexpr std::uint16_t kProbeOrder[] = {0x3BC, 0x378, 0x278};
        if (address < kFirstWord || address + count > kFirstWord + 6) {
            return false;
        }
        bool driver = false;
        const std::vector<KernelPort> ports = ListKernelPorts(procRoot, &driver);
        if (!driver) {
            *why += "; the kernel's parallel-port list is not there either";
            return false;
        }
        std::uint8_t words[6] = {0};
        int next = 0;
        for (std::uint16_t legacy : kProbeOrder) {
            for (const KernelPort& port : ports) {
                if (port.base == legacy && next < 3) {
                    words[2 * next] = static_cast<std::uint8_t>(legacy & 0xFF);
                    words[2 * next + 1] = static_cast<std::uint8_t>(legacy >> 8);
                    ++next;
                }
            }
        }
        std::memcpy(dest, words + (address - kFirstWord), count);
        if (!noted) {
            std::fprintf(stderr,
                         "pinwork: cannot read the BIOS data area (%s); LPT1 and LPT2 are taken "
                         "from the kernel's parallel-port list instead\n",
                         why->c_str());
            noted = true;
        }
        return true;
    };
}

// 888, 0x378, 378h, 0b1010; no sign, no spaces.
bool ParseNumber(const std::string& text, bool allowBinary, unsigned long max,
                   unsigned long* value) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)) {
        digits = digits.substr(2);
        base = 16;
    } else if (allowBinary && digits.size() > 2 &&
               (digits.rfind("0b", 0) == 0 || digits.rfind("0B", 0) == 0)) {
        digits = digits.substr(2);
        base = 2;
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.pop_back();
        base = 16;
    }
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v > max) {
        return false;
    }
    *value = v;
    return true;
}

ParsedOptions ParseEngineOptions(const std::vector<std::string>& args, bool stopAtFirstOperand) {
    ParsedOptions parsed;
    bool benchSetting = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (TakeOption(args, &i, &parsed.options, &parsed.error, &benchSetting)) {
            if (!parsed.error.empty()) {
                return parsed;
            }
            continue;
        }
        if (stopAtFirstOperand) {
            parsed.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (!args[i].empty() && args[i][0] == '-') {
            parsed.error = "unknown option '" + args[i] + "'";
            return parsed;
        }
        parsed.rest.push_back(args[i]);
    }
    if (benchSetting && parsed.options.backend != PortBackendKind::kBench &&
        !parsed.options.help && !parsed.options.version) {
        parsed.error = "the --bench-... settings need --bench";
    }
    return parsed;
}

const char* EngineOptionsHelp() {
    return "Port and engine options:\n"
           "  --bench                  run on the simulated bench (virtual port, ADC, DAC)\n"
           "  --direct-io              reach the port with x86 in/out instructions instead of\n"
           "                           /dev/parportN (needs root or CAP_SYS_RAWIO)\n"
           "  --trace FILE             write every line change of the port to FILE as a\n"
           "                           Value Change Dump (GTKWave, PulseView, sigrok-cli)\n"
           "  --verbose                say each step of opening the port and loading the\n"
           "                           panels on stderr\n"
           "  -h, --help, -V, --version    show this text or the version, and exit\n"
           "Bench settings (with --bench):\n"
           "  --bench-lpt1 WORD        BIOS word of LPT1 (default 0x378; 0 = no port)\n"
           "  --bench-lpt2 WORD        BIOS word of LPT2 (default 0x278; 0 = no port)\n"
           "  --bench-adc ok|absent|dead   ADC fault: none, not fitted (line floats high),\n"
           "                           output stuck low (never ready)\n"
           "  --bench-adc-volts V      fixed ADC input instead of the DAC loopback\n"
           "  --bench-status LEVELS    levels of the status pins as bits 7..4 = pins 11 (BUSY),\n"
           "                           10 (ACK), 12 (PAPER END), 13 (SELECT), e.g. 0xA0\n"
           "  --bench-conversion-reads N   status reads the ADC stays busy per conversion\n";
}

const char* EngineVersion() {
    return PINWORK_VERSION;
}

bool ApplyEngineOptions(const EngineOptions& options, std::string* error) {
    SetVerbose(options.verbose);
    switch (options.backend) {
    case PortBackendKind::kBench: {
        VerboseNote("port backend: the simulated bench (no hardware is reached)");
        bench::Board& board = bench::TheBoard();
        bench::ConfigureBoard(board, options);
        SetPortFactory([&board](std::uint16_t) {
            PortOpenResult result;
            result.port = bench::OpenBenchPort(board);
            return result;
        });
        SetPhysicalMemorySource([&board](std::uint32_t address, void* dest, std::size_t count,
                                         std::string*) {
            return board.ReadPhysical(address, dest, count);
        });
        break;
    }
    case PortBackendKind::kPpdev:
        VerboseNote("port backend: ppdev, /dev/parportN through the kernel's parport driver");
        SetPortFactory(OpenPpdevPort);
        SetPhysicalMemorySource(
            BiosWordsWithKernelFallback(DevMemSource(), RealPpdevSystem().procRoot));
        break;
    case PortBackendKind::kDirect:
        VerboseNote("port backend: direct I/O, x86 in/out instructions after ioperm");
        SetPortFactory(OpenDirectPort);
        SetPhysicalMemorySource(
            BiosWordsWithKernelFallback(DevMemSource(), RealPpdevSystem().procRoot));
        break;
    }

    // The trace lives as long as the ports it wraps; the last reference, dropped at exit,
    // ends the file.
    static std::shared_ptr<VcdTrace> trace;
    trace.reset();
    SetPortDecorator(nullptr);
    if (!options.traceFile.empty()) {
        std::string why;
        trace = OpenVcdTrace(options.traceFile, &why);
        if (!trace) {
            *error = why;  // names the file and the reason
            return false;
        }
        SetPortDecorator([](std::unique_ptr<PortBackend> inner) {
            return TracePort(std::move(inner), trace);
        });
    }
    return true;
}
