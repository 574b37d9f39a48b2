/*
 * Splits a command line by a table of option rows and builds help text from such rows.
 * SplitCommandLine runs one Splitter over the arguments: Run walks them, Long and Short match an
 * option to its row and may step the shared index past a value, and the tokens or the first fault
 * collect in one SplitLine. OptionHelp groups the rows for one program and uses Label and Wrapped
 * to lay out each.
 */
#include "platform/core/option_table.h"

#include <algorithm>
#include <cctype>

#include "platform/core/messages.h"

namespace {

constexpr std::size_t kWidth = 79;
constexpr std::size_t kTextColumn = 27;

const OptionDef* FindLong(const std::vector<const OptionDef*>& table, const std::string& name) {
    for (const OptionDef* def : table) {
        if (def->name == name) return def;
    }
    return nullptr;
}

const OptionDef* FindShort(const std::vector<const OptionDef*>& table, char c) {
    for (const OptionDef* def : table) {
        if (def->shortName == c) return def;
    }
    return nullptr;
}

// "-0.5", "-.5", "-1e3": an operand that starts with a minus sign. No option is a digit.
bool NegativeNumber(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

// Holds references to the arguments and the table, so both must outlive it. Run moves the result
// out, so one object serves one split.
class Splitter {
public:
    Splitter(const std::vector<std::string>& args, const std::vector<const OptionDef*>& table,
             bool stopAtUnknown)
        : args_(args), table_(table), stop_(stopAtUnknown) {}

    SplitLine Run() {
        bool optionsEnded = false;
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string& a = args_[i_];
            if (optionsEnded || a.size() < 2 || a[0] != '-' || NegativeNumber(a)) {
                // Leaving before i_ moves on makes stoppedAt name this operand; "--" below stops
                // the same way and is left to the caller.
                if (stop_) break;
                Add(nullptr, a, "");
                continue;
            }
            if (a == "--") {
                if (stop_) break;
                optionsEnded = true;
                continue;
            }
            // Both may advance i_ onto a value taken from the next argument, and the loop's own
            // step then passes it.
            const bool go = a[1] == '-' ? Long(a) : Short(a);
            if (!go) break;
        }
        line_.stoppedAt = i_;
        return std::move(line_);
    }

private:
    void Add(const OptionDef* def, const std::string& text, const std::string& value) {
        line_.tokens.push_back({def, text, value, i_});
    }

    // False: the split ends here (a fault, or an unknown option with stopAtUnknown).
    bool Fail(std::string error) {
        line_.error = std::move(error);
        line_.errorArg = i_;
        return false;
    }

    // `option` as the table would name it, `given` as the line has it ("--frob=1").
    bool Unknown(const std::string& option, const std::string& given) {
        if (stop_) return false;
        line_.unknown = option;
        return Fail("unknown option " + Quoted(given));
    }

    bool Long(const std::string& a) {
        const std::size_t eq = a.find('=');
        // Only the first = separates, so --trace=a=b has the value a=b; without one, npos makes
        // the name the whole argument.
        const std::string name = a.substr(0, eq);
        const OptionDef* def = FindLong(table_, name);
        if (def == nullptr) return Unknown(name, a);
        if (def->value == ValueKind::kOptionalText) {
            if (eq != std::string::npos) {
                // An optional value may not be empty after the =, whereas an option that requires
                // a value accepts an empty one further down.
                if (eq + 1 == a.size()) return Fail("option " + name + "= needs a value");
                Add(def, name, a.substr(eq + 1));
                return true;
            }
            // With no =, the next argument counts as the value only if it looks like one: 5025 is
            // taken, while status or -1 is left for the next round.
            const bool next = i_ + 1 < args_.size() && !args_[i_ + 1].empty() &&
                              args_[i_ + 1][0] != '-' &&
                              args_[i_ + 1].find_first_of("0123456789") != std::string::npos;
            if (!next) {
                Add(def, name, "");
                return true;
            }
            const std::size_t start = i_++;
            line_.tokens.push_back({def, name, args_[i_], start});
            return true;
        }
        if (!def->TakesValue()) {
            if (eq != std::string::npos) return Fail("option " + name + " takes no value");
            Add(def, name, "");
            return true;
        }
        if (eq != std::string::npos) {
            Add(def, name, a.substr(eq + 1));
            return true;
        }
        if (i_ + 1 >= args_.size()) return Fail("option " + name + " needs a value");
        const std::size_t start = i_++;
        line_.tokens.push_back({def, name, args_[i_], start});
        return true;
    }

    bool Short(const std::string& a) {
        // Check the whole cluster before taking any of it, so that a tool that stops at an
        // unknown option leaves the cluster whole.
        for (std::size_t k = 1; k < a.size(); ++k) {
            const OptionDef* def = FindShort(table_, a[k]);
            if (def == nullptr) return Unknown(std::string("-") + a[k], std::string("-") + a[k]);
            // What follows a value-taking letter is its value, not more options, so it is not
            // looked up.
            if (def->TakesValue()) break;
        }
        for (std::size_t k = 1; k < a.size(); ++k) {
            // Never null: the first pass found a row for each letter up to the one that takes a
            // value, and this pass returns there.
            const OptionDef* def = FindShort(table_, a[k]);
            const std::string text = std::string("-") + a[k];
            if (!def->TakesValue()) {
                Add(def, text, "");
                continue;
            }
            // If v is a flag and t takes a value, -vtout gives -v and then -t with the value out.
            if (k + 1 < a.size()) {
                Add(def, text, a.substr(k + 1));
                return true;
            }
            if (i_ + 1 >= args_.size()) return Fail("option " + text + " needs a value");
            const std::size_t start = i_++;
            line_.tokens.push_back({def, text, args_[i_], start});
            return true;
        }
        return true;
    }

    const std::vector<std::string>& args_;
    const std::vector<const OptionDef*>& table_;
    bool stop_;
    std::size_t i_ = 0;
    SplitLine line_;
};

std::string Label(const OptionDef& def) {
    std::string label = def.shortName != 0 ? std::string("-") + def.shortName + ", " : "    ";
    label += def.name;
    if (def.TakesValue() || def.value == ValueKind::kOptionalText) label += " " + def.valueName;
    return label;
}

}  // namespace

std::string OptionDef::Names() const {
    return shortName != 0 ? std::string("-") + shortName + ", " + name : name;
}

SplitLine SplitCommandLine(const std::vector<std::string>& args,
                           const std::vector<const OptionDef*>& table, bool stopAtUnknown) {
    return Splitter(args, table, stopAtUnknown).Run();
}

std::string Wrapped(const std::string& text, std::size_t indent, std::size_t first) {
    std::string out;
    std::size_t column = first;
    if (first > indent) {
        out += "\n";
        column = 0;
    }
    bool lineEmpty = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        const std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        // Without the lineEmpty test, a first word too wide for the line would leave that line
        // blank; words are never split and may run past the width.
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += "\n";
            column = 0;
            lineEmpty = true;
        }
        if (lineEmpty) {
            // With first 20 and indent 27 this pads 7 blanks; after a line break column is 0 and
            // it pads all 27.
            out += std::string(indent - std::min(indent, column), ' ');
            column = std::max(column, indent);
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + "\n";
}

std::string OptionHelp(const std::vector<const OptionDef*>& rows, unsigned program) {
    std::vector<std::string> groups;
    for (const OptionDef* def : rows) {
        // Groups keep the order of first appearance, and one with no row for this program gets no
        // heading.
        if ((def->programs & program) == 0) continue;
        bool known = false;
        for (const std::string& g : groups) known = known || g == def->group;
        if (!known) groups.push_back(def->group);
    }
    std::string text;
    for (const std::string& group : groups) {
        text += group + "\n";
        for (const OptionDef* def : rows) {
            if ((def->programs & program) == 0 || def->group != group) continue;
            const std::string label = "  " + Label(*def);
            text += label;
            // At least two blanks must follow the label: one of 25 characters still shares the
            // line, while one of 26 passes column 28, which makes Wrapped start a new line.
            text += Wrapped(def->help, kTextColumn,
                            label.size() + 2 > kTextColumn ? kTextColumn + 1 : label.size());
            const std::string& example =
                program == kPanelProgram ? def->panelExample : def->example;
            // A 50-character example fits at column 29, one of 60 moves left to column 19, and one
            // of 75 stays at column 6 and runs past the width; the inner min keeps the subtraction
            // from wrapping below zero.
            if (!example.empty()) {
                // Under the text, or as far right as it fits.
                const std::size_t at =
                    kTextColumn + 2 + example.size() <= kWidth
                        ? kTextColumn + 2
                        : std::max<std::size_t>(6, kWidth - std::min(kWidth, example.size()));
                text += std::string(at, ' ') + example + "\n";
            }
        }
        text += "\n";
    }
    return text;
}
