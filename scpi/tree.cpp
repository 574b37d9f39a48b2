/*
 * Finds the table entry for a command header, checks that the command may run and calls its
 * handler; the conversions for volts and DAC codes follow. KnownHeader and Execute both go through
 * Find, so a header resolves the same way in each. Execute queues its own refusals in the session
 * besides returning them, so its caller need not report them again.
 */
#include "scpi/tree.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "scpi/errors.h"
#include "scpi/tree_table.h"
#include "spi/spi.h"
#include "spi/spi_lines.h"

namespace scpi {
namespace {

using Nodes = std::vector<std::string>;

// One node of a pattern such as "SOURce:VOLTage[:LEVel]"; a node in brackets may be left
// out.
struct PatternNode {
    std::string name;
    bool optional;
};

// "SOURce:VOLTage[:LEVel]" gives SOURce, VOLTage and an optional LEVel. Each bracket pair holds
// one node, and a colon inside it must precede the name.
std::vector<PatternNode> Split(const char* pattern) {
    std::vector<PatternNode> nodes;
    std::string_view s(pattern);
    while (!s.empty()) {
        bool optional = false;
        if (s[0] == '[') {
            optional = true;
            s.remove_prefix(1);
        }
        if (!s.empty() && s[0] == ':') s.remove_prefix(1);
        const std::size_t end = s.find_first_of(":[]");
        nodes.push_back({std::string(s.substr(0, end)), optional});
        s.remove_prefix(end == s.npos ? s.size() : end);
        if (!s.empty() && s[0] == ']') s.remove_prefix(1);
    }
    return nodes;
}

// Whether the typed nodes, from `t` on, match the pattern's nodes from `p` on.
bool Matches(const std::vector<PatternNode>& pattern, std::size_t p, const Nodes& typed,
             std::size_t t) {
    if (p == pattern.size()) return t == typed.size();
    // Taking the node is tried before leaving it out. For SOUR:VOLT both names are used up at
    // LEVel, which is optional and skipped, so both lists end together.
    if (t < typed.size() && NameMatches(pattern[p].name, typed[t]) &&
        Matches(pattern, p + 1, typed, t + 1)) {
        return true;
    }
    return pattern[p].optional && Matches(pattern, p + 1, typed, t);
}

const Entry* Find(const Nodes& nodes, bool common) {
    if (common) {
        if (nodes.size() != 1) return nullptr;
        for (std::size_t i = 0; i < kCommonCount; ++i) {
            // Compared exactly, with no short form: these patterns must be upper case and without
            // the star.
            if (nodes[0] == kCommon[i].pattern) return &kCommon[i];
        }
        return nullptr;
    }
    // The patterns split once, in the order of kTree.
    static const std::vector<std::vector<PatternNode>> patterns = [] {
        std::vector<std::vector<PatternNode>> split;
        for (std::size_t i = 0; i < kTreeCount; ++i) split.push_back(Split(kTree[i].pattern));
        return split;
    }();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // The first match wins, so the order of kTree decides between patterns that overlap.
        if (Matches(patterns[i], 0, nodes, 0)) return &kTree[i];
    }
    return nullptr;
}

}  // namespace

bool KnownHeader(const std::vector<std::string>& nodes, bool common) {
    return Find(nodes, common) != nullptr;
}

int Execute(Session& session, const Unit& unit, const std::vector<std::string>& nodes,
            long since, std::string* answer) {
    const Entry* entry = Find(nodes, unit.common);
    if (entry == nullptr) {
        session.Error(kUndefinedHeader);
        return kUndefinedHeader;
    }
    const Handler handler = unit.query ? entry->query : entry->set;
    if (handler == nullptr) {
        session.Error(kUndefinedHeader, unit.query ? "this header has no query form"
                                                   : "this header is a query only");
        return kUndefinedHeader;
    }
    if (entry->port) {
        std::string why;
        if (!session.instrument().PortReady(&why)) {
            session.Error(kHardwareMissing, why);
            return kHardwareMissing;
        }
    }
    // Control is taken only after the port check, so a setting refused for lack of a port does not
    // leave the client holding it. Plain queries never need it.
    const bool setting = (!unit.query && entry->port) || entry->settingQuery;
    if (setting && !session.control().Take(session.client())) {
        session.Error(kExecutionError, "another client has control; settings are refused "
                                       "until it sends SYSTem:LOCal or disconnects");
        return kExecutionError;
    }
    Context c{session, unit, since, answer};
    // After kWait the session calls Execute again with the same `since`: the checks above repeat
    // and the handler starts from its top.
    return handler(c);
}

std::string FormatVolts(double volts) {
    if (std::isnan(volts)) return "9.91E+37";
    char text[32];
    std::snprintf(text, sizeof text, "%.6E", volts);
    return text;
}

int DacCodeFor(double volts) {
    // Written negated so that not-a-number also becomes full scale; converting it to int would be
    // undefined.
    if (!(volts <= FULL_SCALE_VOLTS)) volts = FULL_SCALE_VOLTS;
    if (volts < 0.0) volts = 0.0;
    // 1.25 V gives 0.5 * 4095 = 2047.5, cut to 2047, which DacVoltsOf turns into about 1.24939 V.
    return static_cast<int>((volts / FULL_SCALE_VOLTS) * (CONVERTER_STEPS - 1));
}

double DacVoltsOf(int code) {
    return FULL_SCALE_VOLTS * (code / static_cast<double>(CONVERTER_STEPS));
}

}  // namespace scpi
