/*
 * Turns the system's list of ports into the BIOS words that the program asks for. Names are parsed
 * to LPT numbers and I/O ranges reduced to a base; the words are filled from these, or from the
 * conventional addresses, and ports named at start override them. The read and origin functions
 * share one state, so whichever is called first reads the list and both answer from the same
 * words.
 */
#include "platform/io/port_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/messages.h"
#include "port/spp_lines.h"

namespace {

constexpr std::uint32_t kFirstWord = BIOS_LPT1_WORD;  // LPT2's and LPT3's words follow
constexpr std::uint16_t kConventional[2] = {0x378, 0x278};

}  // namespace

int LptNumberOf(const std::string& portName) {
    // Checked first so that the indexing below stays inside the name; at most three digits also
    // keep the number to 999 or less.
    if (portName.size() < 4 || portName.size() > 6) return 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(portName[i])) != "LPT"[i]) return 0;
    }
    if (portName[3] == '0') return 0;
    int number = 0;
    for (std::size_t i = 3; i < portName.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(portName[i]))) return 0;
        number = number * 10 + (portName[i] - '0');
    }
    return number;
}

std::optional<std::uint16_t> LptBaseOf(const std::vector<IoRange>& ranges) {
    std::optional<std::uint16_t> base;
    for (const IoRange& r : ranges) {
        // The order is tested before the unsigned subtraction, which would wrap for a reversed
        // range. 378h..37Fh passes (difference 7), 378h..379h does not (1).
        const bool holdsRegisters = r.last >= r.first && r.last - r.first >= 2;
        if (!holdsRegisters || r.first == 0 || r.first + 2 > 0xFFFF) continue;
        if (!base || r.first < *base) base = static_cast<std::uint16_t>(r.first);
    }
    return base;
}

LptWords LptWordsFromList(const std::vector<ListedPort>& ports, bool listRead,
                          const std::string& why) {
    LptWords words;
    bool any = false;
    for (const ListedPort& port : ports) {
        const int n = LptNumberOf(port.portName);
        // A word already filled keeps its first port; an entry without a usable range leaves it 0,
        // so a later one of the same name may still fill it.
        if (n < 1 || n > 3 || words.word[n - 1] != 0) continue;
        if (const std::optional<std::uint16_t> base = LptBaseOf(port.ranges)) {
            words.word[n - 1] = *base;
            if (n <= 2) words.source[n - 1] = LptSource::kRegistry;
            any = true;
        }
    }
    // One usable port, even LPT3 alone, keeps the conventional addresses out; LPT1 and LPT2 then
    // stay 0 unless listed.
    if (!any) {
        words.word[0] = kConventional[0];
        words.word[1] = kConventional[1];
        words.source[0] = words.source[1] = LptSource::kAssumed;
        words.note = std::string(listRead ? "the Plug and Play registry lists no parallel port "
                                            "with an I/O range"
                                          : "cannot read the Plug and Play port list: " + why) +
                     "; LPT1 and LPT2 are assumed at the conventional 378h and 278h, which "
                     "may not be where this machine's ports are";
    }
    return words;
}

PortListWords PortListBiosWords(PortLister lister, const NamedPort named[2]) {
    struct State {
        PortLister lister;
        NamedPort named[2];
        std::optional<LptWords> words;
        void Read() {
            // Later calls keep the first result, so the list is read and the note printed at most
            // once.
            if (words) return;
            std::vector<ListedPort> ports;
            std::string listWhy;
            const bool read = lister(&ports, &listWhy);
            words = LptWordsFromList(ports, read, listWhy);
            for (int i = 0; i < 2; ++i) {
                if (named[i].given) {
                    words->word[i] = named[i].address;
                    words->source[i] = LptSource::kOption;
                }
            }
            // With both ports named, neither assumed address is used and the warning is left out;
            // with only one named it is still printed.
            const bool bothNamed = named[0].given && named[1].given;
            if (!words->note.empty() && !bothNamed) {
                std::fprintf(stderr, "%s: %s\n", ProgramName(), words->note.c_str());
            }
        }
    };
    auto state = std::make_shared<State>();
    state->lister = std::move(lister);
    state->named[0] = named[0];
    state->named[1] = named[1];
    PortListWords result;
    result.origin = [state] {
        state->Read();
        LptWordsOrigin o;
        o.known = true;
        o.biosRead = false;
        o.biosFault = "this system gives programs no access to physical memory";
        for (int i = 0; i < 2; ++i) {
            o.word[i] = state->words->word[i];
            o.source[i] = o.word[i] != 0 ? state->words->source[i] : LptSource::kNone;
            if (o.word[i] == 0) {
                o.missing[i] = "The Plug and Play registry lists no LPT" + std::to_string(i + 1) +
                               ".\nName the port at start: --lpt" + std::to_string(i + 1) +
                               " ADDRESS.";
            }
        }
        o.summary = state->words->note.empty() ? "Addresses from the Plug and Play registry."
                                               : state->words->note + ".";
        return o;
    };
    result.read = [state](std::uint32_t address, void* dest, std::size_t count,
                          std::string* why) {
        // Tested before the list is read: a request outside 408h..40Dh fails without touching it,
        // and one inside cannot run past the six bytes copied below.
        if (address < kFirstWord || address + count > kFirstWord + 6) {
            *why = "this system gives programs no access to physical memory";
            return false;
        }
        state->Read();
        std::uint8_t bytes[6];
        // Low byte first, as in the BIOS data area: 378h becomes 78h 03h, and a 2-byte read at
        // 40Ah copies from offset 2, LPT2's word.
        for (int i = 0; i < 3; ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>(state->words->word[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(state->words->word[i] >> 8);
        }
        std::memcpy(dest, bytes + (address - kFirstWord), count);
        return true;
    };
    return result;
}

PhysicalMemorySource BiosWordsFromPortList(PortLister lister) {
    const NamedPort none[2];
    return PortListBiosWords(std::move(lister), none).read;
}
