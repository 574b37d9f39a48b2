/*
 * Decides which base addresses the program sees for LPT1 and LPT2, and serves them in the form of
 * the BIOS data area's words. KernelBackedBiosWords returns two callables that share one state.
 * The first call that needs the answer reads the BIOS words and the kernel's port list, and
 * PlanLptWords merges them with the ports named on the command line. A named port comes first,
 * then a nonzero BIOS word, then a kernel port not yet used. The plan is kept, so later calls
 * agree with it, and it carries the texts that explain a missing entry.
 */
#include "platform/io/kernel_ports.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/core/messages.h"
#include "platform/core/option_values.h"
#include "port/spp_lines.h"

namespace {

// The port number in a directory name "parportN", or -1.
int PortNumberOf(const std::string& name) {
    const std::string prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    const std::string digits = name.substr(prefix.size());
    // The limit of three digits keeps std::stoi within range: "parport12" gives 12, while
    // "parport1234" and "parport1a" give -1. The character is taken as unsigned because isdigit is
    // undefined for negative values.
    if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(),
                                               [](unsigned char c) { return std::isdigit(c); })) {
        return -1;
    }
    return std::stoi(digits);
}

}  // namespace

// Returns the usable ports sorted by number. *found tells whether the directory exists, which
// callers take as the driver being loaded, so an empty list with *found true means a driver
// without ports.
std::vector<KernelPort> ListKernelPorts(const std::string& procRoot, bool* found) {
    namespace fs = std::filesystem;
    std::vector<KernelPort> ports;
    std::error_code ec;
    *found = fs::is_directory(procRoot, ec);
    if (!*found) {
        return ports;
    }
    // With an error code given, a directory that cannot be opened yields an empty loop instead of
    // an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(procRoot, ec)) {
        const int number = PortNumberOf(entry.path().filename().string());
        if (number < 0) {
            continue;  // "default" holds the driver's settings, not a port
        }
        // "888\t0": the base address, then the extended registers' base, in decimal.
        std::ifstream file(entry.path() / "base-addr");
        unsigned long base = 0;
        // Only the first number is read: "888\t0" gives 888, which is 378h. A file that cannot be
        // read, a base of 0 or one beyond 16 bits leaves the port out. A missing modes file does
        // not: its text just stays empty.
        if (file >> base && base > 0 && base <= 0xFFFF) {
            std::string modes;
            std::ifstream(entry.path() / "modes") >> modes;
            ports.push_back({number, static_cast<std::uint16_t>(base), modes});
        }
    }
    // Directory entries come in no fixed order; sorting makes the choice of ports the same on
    // every run.
    std::sort(ports.begin(), ports.end(),
              [](const KernelPort& a, const KernelPort& b) { return a.number < b.number; });
    return ports;
}

namespace {

constexpr std::uint16_t kLpt3Base = LPT3_BASE;  // LPT3's fixed address: never LPT1 or LPT2
// The legacy addresses in the order the BIOS probes and numbers them.
constexpr std::uint16_t kBiosProbeOrder[] = {0x3BC, 0x378, 0x278};
constexpr char kLoadDriver[] = "sudo modprobe parport_pc ppdev";

std::string Hex(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%Xh", unsigned{value});
    return text;
}

std::string DeviceOf(int number) { return "/dev/parport" + std::to_string(number); }

std::string Lpt(int index) { return "LPT" + std::to_string(index + 1); }

// The kernel's ports in the order they fill LPT1 and LPT2.
std::vector<KernelPort> FillOrder(const std::vector<KernelPort>& kernel) {
    // The three legacy addresses come first in probe order, then the others in the order given.
    // Ports at 378h, D010h and 3BCh come out as 3BCh, 378h, D010h.
    std::vector<KernelPort> order;
    for (std::uint16_t legacy : kBiosProbeOrder) {
        for (const KernelPort& p : kernel) {
            if (p.base == legacy) order.push_back(p);
        }
    }
    for (const KernelPort& p : kernel) {
        if (std::find(std::begin(kBiosProbeOrder), std::end(kBiosProbeOrder), p.base) ==
            std::end(kBiosProbeOrder)) {
            order.push_back(p);
        }
    }
    return order;
}

// The pointer is into the caller's list and is good only while that list is unchanged; null means
// that no port has this base.
const KernelPort* KernelAt(const std::vector<KernelPort>& kernel, std::uint16_t base) {
    for (const KernelPort& p : kernel) {
        if (p.base == base) return &p;
    }
    return nullptr;
}

std::string KernelList(const std::vector<KernelPort>& kernel) {
    std::string list;
    for (const KernelPort& p : kernel) {
        list += (list.empty() ? "" : ", ") + DeviceOf(p.number) + " (" + Hex(p.base) + ")";
    }
    return list;
}

// A named device file: its base address, or 0 with the reason in *missing.
std::uint16_t ResolveNamed(const LptWordsInput& in, int index, std::string* device,
                           std::string* missing) {
    const NamedPort& named = in.named[index];
    // A port named by address is taken as it stands, without looking for it in the kernel's list.
    // Only a device name needs the driver, which alone can tell its base.
    if (named.device < 0) return named.address;
    const std::string option = "--lpt" + std::to_string(index + 1) + " " + named.text;
    if (!in.driver) {
        *missing = option + ": no parallel-port driver is loaded.\nLoad it: " +
                   std::string(kLoadDriver);
        return 0;
    }
    // Matched by the parport number, not by position in the list, since numbers may have gaps.
    for (const KernelPort& p : in.kernel) {
        if (p.number == named.device) {
            *device = DeviceOf(p.number);
            return p.base;
        }
    }
    *missing = option + ": the kernel has no such port" +
               (in.kernel.empty() ? std::string("; its driver has found none.")
                                  : "; it has " + KernelList(in.kernel) + ".") +
               "\nName one of those, or the port's address.";
    return 0;
}

// Why an entry is 0 and what to do, for the pop-up of a chosen missing port.
std::string MissingReason(const LptWordsInput& in, int index) {
    const std::string lpt = Lpt(index);
    std::string why = in.biosRead ? "The BIOS data area records no address for " + lpt
                                  : "The BIOS data area cannot be read (" + in.biosFault + ")";
    if (!in.driver) {
        return why + ", and no parallel-port driver is loaded.\nLoad it: " + kLoadDriver +
               "; join group lp: sudo usermod -aG lp $USER, then log in again.";
    }
    // "No other port" covers the case where the kernel has ports but each is already in use for
    // the other entry or sits at LPT3's address.
    why += in.kernel.empty() ? ", and the kernel's driver has found no port."
                             : ", and the kernel lists no other port.";
    const std::string option = "--lpt" + std::to_string(index + 1);
    return why + "\nCheck that the port is enabled in the BIOS setup or its card is fitted, "
                 "or name it at start: " + option + " ADDRESS or " + option + " /dev/parportN.";
}

// Reads the finished plan, so it must run after the words, sources and devices are settled. A word
// that came from the BIOS gets no sentence of its own.
std::string Summary(const LptWordsInput& in, const LptWordsOrigin& o) {
    std::string text = in.biosRead ? "Addresses read from the BIOS data area."
                                   : "The BIOS data area cannot be read (" + in.biosFault + ").";
    for (int i = 0; i < 2; ++i) {
        if (o.source[i] == LptSource::kKernel) {
            text += " " + Lpt(i) + " (" + Hex(o.word[i]) + ", " + o.device[i] +
                    ") is from the kernel's port list.";
        } else if (o.source[i] == LptSource::kOption) {
            text += " " + Lpt(i) + " is named on the command line (--lpt" +
                    std::to_string(i + 1) + " " + in.named[i].text + ").";
        }
    }
    // The hints about the driver help only when an entry is still empty.
    if (o.word[0] != 0 && o.word[1] != 0) return text;
    if (!in.driver) {
        text += " No parallel-port driver is loaded: " + std::string(kLoadDriver);
    } else if (in.kernel.empty()) {
        text += " The kernel's driver has found no port.";
    }
    return text;
}

}  // namespace

// Accepts "/dev/parportN" or a nonzero port address. *port is written only on success. The device
// number is -1 for an address, which is how ResolveNamed tells the two forms apart.
bool ParseNamedPort(const std::string& text, NamedPort* port) {
    const std::string device = "/dev/parport";
    if (text.compare(0, device.size(), device) == 0) {
        // Skips the five characters of "/dev/", so "/dev/parport0" is checked as "parport0".
        const int number = PortNumberOf(text.substr(5));  // "parportN"
        if (number < 0) return false;
        *port = NamedPort{true, 0, number, text};
        return true;
    }
    unsigned long value = 0;
    // The limit of 0xFFFD keeps the control register, at base + 2, within 16-bit addresses.
    if (!ParseNumber(text, false, 0xFFFD, &value) || value == 0) return false;
    *port = NamedPort{true, static_cast<std::uint16_t>(value), -1, text};
    return true;
}

// Works in passes whose order matters: named ports and BIOS words are placed first, so that the
// kernel's ports fill only what is left without giving one port to both entries. Device names,
// reasons and the summary come last because they depend on the final words.
LptWordsOrigin PlanLptWords(const LptWordsInput& in) {
    LptWordsOrigin o;
    o.known = true;
    o.biosRead = in.biosRead;
    o.biosFault = in.biosFault;
    o.kernelList = true;
    o.kernelDriver = in.driver;
    for (int i = 0; i < 2; ++i) {
        if (in.named[i].given) {
            o.source[i] = LptSource::kOption;
            o.word[i] = ResolveNamed(in, i, &o.device[i], &o.missing[i]);
        } else {
            // A 0 read from the BIOS area is the BIOS's own record of no port.
            o.word[i] = in.biosRead ? in.bios[i] : 0;
            o.source[i] = in.biosRead ? LptSource::kBios : LptSource::kNone;
        }
    }
    // Shared by both entries, so a port given to LPT1 is not offered again to LPT2.
    std::size_t next = 0;
    const std::vector<KernelPort> order = FillOrder(in.kernel);
    for (int i = 0; i < 2; ++i) {
        // A named port that could not be resolved stays 0 here: putting another port in its place
        // would drive a device the user did not ask for.
        if (o.word[i] != 0 || in.named[i].given) continue;
        // Passes over ports already placed and LPT3's address. If the BIOS gave 378h for LPT1 and
        // nothing for LPT2, and the kernel has 378h and D010h, then 378h is skipped and LPT2
        // becomes D010h.
        while (next < order.size() &&
               (order[next].base == o.word[0] || order[next].base == o.word[1] ||
                order[next].base == kLpt3Base)) {
            ++next;
        }
        if (next == order.size()) break;
        o.word[i] = order[next].base;
        o.source[i] = LptSource::kKernel;
        ++next;
    }
    for (int i = 0; i < 2; ++i) {
        // A word from the BIOS or a named address has no device yet; it gets one if the kernel
        // lists a port at the same base, and otherwise stays without.
        if (o.device[i].empty() && o.word[i] != 0) {
            if (const KernelPort* k = KernelAt(in.kernel, o.word[i])) o.device[i] = DeviceOf(k->number);
        }
        // The reason set by ResolveNamed is kept, as it speaks of the very port that was named.
        if (o.word[i] == 0 && o.missing[i].empty()) o.missing[i] = MissingReason(in, i);
    }
    o.summary = Summary(in, o);
    return o;
}

namespace {

// Shared by the two callables of KernelBackedBiosWords; the inputs are set once, and Plan fills in
// the rest.
struct BackedState {
    PhysicalMemorySource primary;
    std::string procRoot;
    NamedPort named[2];
    bool planned = false;
    LptWordsOrigin plan;
    std::uint8_t lpt3[2] = {0, 0};  // LPT3's word as the BIOS has it, which the program ignores
    bool noted = false;

    void Plan() {
        if (planned) return;
        // Set before the work, so a failed BIOS read is not tried again and its reason stays in
        // the plan.
        planned = true;
        LptWordsInput in;
        std::uint8_t bytes[6] = {0};
        std::string why;
        in.biosRead = primary && primary(BIOS_LPT1_WORD, bytes, sizeof bytes, &why);
        if (in.biosRead) {
            // The words are stored low byte first: bytes 78h and 03h make 0378h.
            in.bios[0] = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
            in.bios[1] = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
            lpt3[0] = bytes[4];
            lpt3[1] = bytes[5];
        } else {
            in.biosFault = why.empty() ? "no physical-memory source" : why;
        }
        in.kernel = ListKernelPorts(procRoot, &in.driver);
        in.named[0] = named[0];
        in.named[1] = named[1];
        plan = PlanLptWords(in);
    }
};

}  // namespace

// `named` must point to two entries; they are copied. Nothing is read here: the BIOS area and the
// kernel's list are first looked at when one of the callables needs the plan.
KernelBackedWords KernelBackedBiosWords(PhysicalMemorySource primary, std::string procRoot,
                                        const NamedPort named[2]) {
    // Both callables hold this pointer, so the state lives as long as either of them and they
    // report the same plan.
    auto state = std::make_shared<BackedState>();
    state->primary = std::move(primary);
    state->procRoot = std::move(procRoot);
    state->named[0] = named[0];
    state->named[1] = named[1];
    KernelBackedWords words;
    words.origin = [state] {
        state->Plan();
        return state->plan;
    };
    words.read = [state](std::uint32_t address, void* dest, std::size_t count,
                         std::string* why) {
        constexpr std::uint32_t kFirst = BIOS_LPT1_WORD, kEnd = BIOS_LPT1_WORD + 6;  // three words
        // Only a request wholly within the six bytes is answered from the plan; one that reaches
        // outside goes to the primary source unchanged, or fails when there is none.
        if (address < kFirst || address + count > kEnd) {
            return state->primary && state->primary(address, dest, count, why);
        }
        state->Plan();
        const LptWordsOrigin& plan = state->plan;
        // A named port counts even when it resolved to 0: the read then succeeds with an empty
        // word, and the plan's own text says why.
        const bool anything = plan.word[0] != 0 || plan.word[1] != 0 ||
                              plan.source[0] == LptSource::kOption ||
                              plan.source[1] == LptSource::kOption;
        // Fails only when no origin has anything to offer. A BIOS area that was read and holds
        // zeros is still a valid answer.
        if (!plan.biosRead && !anything) {
            *why = plan.biosFault + (plan.kernelDriver
                                         ? "; the kernel's parallel-port list has no port either"
                                         : "; the kernel's parallel-port list is not there either");
            return false;
        }
        // The words are split low byte first, as the BIOS stores them, so the caller decodes them
        // like real memory: 378h becomes 78h, 03h. LPT3's bytes pass through as read, or as zeros
        // if the area could not be read.
        const std::uint8_t bytes[6] = {
            static_cast<std::uint8_t>(plan.word[0] & 0xFF), static_cast<std::uint8_t>(plan.word[0] >> 8),
            static_cast<std::uint8_t>(plan.word[1] & 0xFF), static_cast<std::uint8_t>(plan.word[1] >> 8),
            state->lpt3[0], state->lpt3[1]};
        // The offset allows a part to be read: two bytes starting at kFirst + 2 give LPT2's word
        // alone.
        std::memcpy(dest, bytes + (address - kFirst), count);
        const bool fromKernel = plan.source[0] == LptSource::kKernel ||
                                plan.source[1] == LptSource::kKernel;
        // Said once, however often the words are read, and only if a kernel port really stands in
        // for the unreadable area.
        if (!plan.biosRead && fromKernel && !state->noted) {
            std::fprintf(stderr,
                         "%s: cannot read the BIOS data area (%s); LPT1 and LPT2 are taken "
                         "from the kernel's parallel-port list instead\n",
                         ProgramName(), plan.biosFault.c_str());
            state->noted = true;
        }
        return true;
    };
    return words;
}
