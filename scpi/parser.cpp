/*
 * Turns one line of text into a list of Units in a single left-to-right pass. ParseLine drives a
 * Scanner, whose Header and Params fill the current Unit in place; Params gets each value from a
 * reader chosen by its first character. The readers share one index into the text, so each must
 * leave it just past what it consumed. They return 0 or an error code, and the first nonzero one
 * is stored in the last Unit and ends the pass, leaving the Units before it usable.
 */
#include "scpi/parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "scpi/errors.h"

namespace scpi {
namespace {

// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// can hold.
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
// The standard's white space: any control character or space but the newline, which the
// line framing has already taken away.
bool IsWhite(char c) { return c != '\n' && static_cast<unsigned char>(c) <= ' '; }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

class Scanner {
public:
    // The view is kept, not copied, so the text must outlive the Scanner.
    explicit Scanner(std::string_view text) : s_(text) {}

    bool AtEnd() const { return i_ >= s_.size(); }
    // A NUL byte in the line looks the same as the end here; AtEnd() tells them apart.
    char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
    void SkipWhite() {
        while (!AtEnd() && IsWhite(s_[i_])) ++i_;
    }
    bool Take(char c) {
        if (Peek() != c || AtEnd()) return false;
        ++i_;
        return true;
    }

    // A name: a letter, then letters, digits and underscores. 0, or a negative error.
    int Name(std::string* out) {
        // Running out of text has its own code so that callers can map it: Header turns it into
        // kCommandError.
        if (!IsAlpha(Peek())) return AtEnd() ? kMissingParameter : kSyntaxError;
        const std::size_t start = i_;
        while (!AtEnd() && IsNameChar(s_[i_])) ++i_;
        // Twelve characters pass, thirteen fail. OneParam and Suffix replace this code with their
        // own.
        if (i_ - start > kMaxMnemonic) return kProgramMnemonicTooLong;
        out->clear();
        for (std::size_t k = start; k < i_; ++k) out->push_back(Upper(s_[k]));
        return 0;
    }

    // "SOUR:VOLT?" gives the nodes SOUR and VOLT with query set. Each colon demands another name,
    // so "SOUR:" at the end of the line fails.
    int Header(Unit* u) {
        if (Take('*')) {
            u->common = true;
            u->nodes.emplace_back();
            if (const int e = Name(&u->nodes.back())) return e == kMissingParameter ? kCommandError : e;
        } else {
            u->absolute = Take(':');
            for (;;) {
                u->nodes.emplace_back();
                if (const int e = Name(&u->nodes.back()))
                    return e == kMissingParameter ? kCommandError : e;
                if (!Take(':')) break;
            }
        }
        u->query = Take('?');
        const char next = Peek();
        // A header must be followed by white space, ";" or the end. "VOLT?5" is kSyntaxError
        // because 5 could belong to a name; "VOLT,5" is kInvalidCharacter.
        if (!AtEnd() && !IsWhite(next) && next != ';') {
            return next == ':' || next == '?' || IsNameChar(next) ? kSyntaxError
                                                                  : kInvalidCharacter;
        }
        return 0;
    }

    int Params(Unit* u) {
        SkipWhite();
        if (AtEnd() || Peek() == ';') return 0;
        for (;;) {
            // Tested before the list grows: the eighth parameter is accepted and a ninth is
            // refused unread.
            if (u->params.size() == kMaxParams) return kParameterNotAllowed;
            u->params.emplace_back();
            if (const int e = OneParam(&u->params.back())) return e;
            SkipWhite();
            if (AtEnd() || Peek() == ';') return 0;
            if (!Take(',')) return kInvalidSeparator;
            SkipWhite();
        }
    }

private:
    int OneParam(Param* p) {
        const char c = Peek();
        // Reached when a comma has no value beside it, as in "1," or "1,,2"; a command without
        // parameters has already returned from Params.
        if (AtEnd() || c == ',' || c == ';') return kMissingParameter;
        if (c == '"' || c == '\'') return String(p);
        if (c == '#') return NonDecimal(p);
        if (IsAlpha(c)) {
            p->kind = Param::Kind::kWord;
            const int e = Name(&p->text);
            return e == kProgramMnemonicTooLong ? kCharacterDataError : e;
        }
        if (IsDigit(c) || c == '+' || c == '-' || c == '.') return Number(p);
        return kInvalidCharacter;
    }

    int String(Param* p) {
        const char quote = s_[i_++];
        p->kind = Param::Kind::kString;
        for (;;) {
            if (AtEnd()) return kSyntaxError;  // no closing quote
            const char c = s_[i_++];
            // Commas, semicolons and the other kind of quote are plain text in here. In 'it''s'
            // the first inner quote sees the second through Peek(), skips it and stores one,
            // giving it's.
            if (c == quote) {
                if (Peek() != quote) return 0;
                ++i_;  // a doubled quote stands for one
            }
            p->text.push_back(c);
        }
    }

    // #H hex, #B binary, #Q octal: a whole number of at most 32 bits.
    int NonDecimal(Param* p) {
        ++i_;
        const char base = Upper(Peek());
        const int radix = base == 'H' ? 16 : base == 'B' ? 2 : base == 'Q' ? 8 : 0;
        if (radix == 0) return kNumericDataError;
        ++i_;
        std::uint64_t value = 0;
        int digits = 0;
        // Letters that are no digits of the base stay in the loop to be refused: #B12 fails at the
        // 2. #HFF runs 15, then 15 * 16 + 15 = 255.
        while (!AtEnd() && IsNameChar(s_[i_])) {
            const char d = Upper(s_[i_]);
            const int v = IsDigit(d) ? d - '0' : (d >= 'A' && d <= 'F') ? d - 'A' + 10 : 99;
            if (v >= radix) return kInvalidCharacterInNumber;
            value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(v);
            // Tested at each digit, so value is at most 0xFFFFFFFF before the next multiplication
            // and the 64-bit sum cannot wrap.
            if (value > 0xFFFFFFFFu) return kNumericDataError;
            ++digits;
            ++i_;
        }
        if (digits == 0) return kNumericDataError;
        p->kind = Param::Kind::kNumber;
        p->nonDecimal = true;
        p->number = static_cast<double>(value);
        return 0;
    }

    // A decimal number: [+-] digits [. digits] [E [+-] digits], then a unit of volts.
    int Number(Param* p) {
        const std::size_t start = i_;
        if (Peek() == '+' || Peek() == '-') ++i_;
        // Counts the digits on both sides of the point, so ".5" and "5." pass while "." and "+"
        // fail.
        std::size_t mantissa = 0;
        while (IsDigit(Peek()) && !AtEnd()) ++i_, ++mantissa;
        if (Take('.')) {
            while (IsDigit(Peek()) && !AtEnd()) ++i_, ++mantissa;
        }
        if (mantissa == 0) return kNumericDataError;
        std::size_t end = i_;
        // An exponent, with white space allowed before the E; what follows it must be one.
        std::size_t look = i_;
        while (look < s_.size() && IsWhite(s_[look])) ++look;
        if (look < s_.size() && Upper(s_[look]) == 'E') {
            std::size_t e = look + 1;
            while (e < s_.size() && IsWhite(s_[e])) ++e;
            if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
            const std::size_t digitsAt = e;
            while (e < s_.size() && IsDigit(s_[e])) ++e;
            // The exponent is consumed only if it has digits. In "5 E" i_ stays behind the 5, and
            // Suffix then refuses E as a unit.
            if (e > digitsAt) {
                i_ = e;
                end = e;
            }
        }
        std::string text;
        // from_chars takes neither a leading plus nor inner white space, so both are dropped:
        // "+1.5 E +3" becomes "1.5E3", which is 1500.
        for (std::size_t k = start; k < end; ++k) {
            if (!IsWhite(s_[k]) && s_[k] != '+') text.push_back(s_[k]);
        }
        if (!text.empty() && text[0] == '-' && text.size() > 1 && text[1] == '+') return kSyntaxError;
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // A value too large for a double, such as 1E999, ends here.
        if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) {
            return kNumericDataError;
        }
        p->kind = Param::Kind::kNumber;
        p->number = value;
        return Suffix(p);
    }

    int Suffix(Param* p) {
        std::size_t look = i_;
        while (look < s_.size() && IsWhite(s_[look])) ++look;
        // Only look has moved so far; with no letter ahead, i_ stays put and Params handles the
        // white space.
        if (look >= s_.size() || !IsAlpha(s_[look])) return 0;
        i_ = look;
        std::string unit;
        if (Name(&unit) != 0) return kInvalidSuffix;
        double scale = 0.0;
        // Name has made the unit upper case, so mV and MV are both millivolts: 500 mV becomes 500
        // * 1e-3 = 0.5.
        if (unit == "V") scale = 1.0;
        else if (unit == "MV") scale = 1e-3;
        else if (unit == "UV") scale = 1e-6;
        else return kInvalidSuffix;
        p->number *= scale;
        p->suffix = true;
        return 0;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<Unit> ParseLine(std::string_view line) {
    std::vector<Unit> units;
    Scanner s(line);
    s.SkipWhite();
    if (s.AtEnd()) return units;  // an empty line is no command
    for (;;) {
        // A 257th command becomes an error Unit, so the list can hold kMaxUnits + 1 entries; the
        // 256 before it are kept.
        if (units.size() == kMaxUnits) {
            Unit over;
            over.error = kTooMuchData;
            units.push_back(std::move(over));
            return units;
        }
        units.emplace_back();
        // This reference is good only until units grows again.
        Unit& u = units.back();
        s.SkipWhite();
        int e = s.Header(&u);
        if (e == 0) e = s.Params(&u);
        if (e != 0) {
            u.error = e;
            return units;
        }
        s.SkipWhite();
        if (s.AtEnd()) return units;
        if (!s.Take(';')) {
            Unit bad;
            bad.error = kInvalidSeparator;
            units.push_back(std::move(bad));
            return units;
        }
        s.SkipWhite();
        if (s.AtEnd()) return units;  // a trailing ";" ends the line as well
    }
}

std::string ShortForm(std::string_view longName) {
    std::string out;
    for (const char c : longName) {
        if (!(std::isupper(static_cast<unsigned char>(c)) || IsDigit(c))) break;
        out.push_back(c);
    }
    return out;
}

bool NameMatches(std::string_view longName, std::string_view typed) {
    if (typed == ShortForm(longName)) return true;
    // Nothing between the two forms matches: "VOLTA" is not VOLT, and its five letters are not the
    // seven of VOLTage.
    if (typed.size() != longName.size()) return false;
    for (std::size_t k = 0; k < typed.size(); ++k) {
        if (Upper(longName[k]) != typed[k]) return false;
    }
    return true;
}

}  // namespace scpi
