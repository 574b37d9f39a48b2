// Command-line options as rows of a table: each option's names, whether it takes a value and
// what that value may be, what it does and an example. A program's parser, its --help text
// and its bash completion are all made from its rows, so that they cannot disagree.
//
// Adding an option is adding a row (to the engine's table in engine_options.cpp, to
// pinwork-cli's in cli/args.cpp, or to a plug-in's settings) with the code that takes its
// value; the help text and the completion follow.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What an option's value is, for the parser (whether there is one) and the completion (what
// to offer).
enum class ValueKind {
    kNone,      // a flag: takes no value
    kText,      // any text: a number, an address, a voltage (nothing to offer)
    kWord,      // one of `words`
    kWordList,  // words of `words` separated by commas ("strobe,init")
    kFile,      // a file name
    // An optional value: --name=VALUE, or the next argument when it holds a digit and does
    // not start with '-' (an address such as 127.0.0.1:5025, or a port number); else none.
    kOptionalText,
};

// The programs an option belongs to.
enum ProgramMask : unsigned {
    kPanelProgram = 1u,       // pinwork
    kCommandLineTool = 2u,    // pinwork-cli
    kBothPrograms = kPanelProgram | kCommandLineTool,
};

struct OptionDef {
    std::string name;           // "--trace"
    char shortName = 0;         // 't' for -t; 0: none
    ValueKind value = ValueKind::kNone;
    std::string valueName;      // the value as the help shows it: "FILE", "access|wall"
    std::string words;          // kWord, kWordList: the words it may be, separated by spaces
    std::string group;          // the heading the help lists it under
    std::string help;           // what it does: one paragraph, wrapped by the help text
    std::string example;        // a pinwork-cli command line that shows it at work
    std::string panelExample;   // the same for pinwork
    unsigned programs = kBothPrograms;
    // pinwork-cli: the commands it belongs to, one bit per command (cli/args.h); 0: every
    // command.
    unsigned commands = 0;

    // True when the next argument is always its value (not for an optional value).
    bool TakesValue() const {
        return value != ValueKind::kNone && value != ValueKind::kOptionalText;
    }
    // "-t, --trace" or "--trace": the names as help and messages show them.
    std::string Names() const;
};

// One option or operand of a command line, as the rows of a table split it.
struct OptionToken {
    const OptionDef* def = nullptr;  // null: an operand
    std::string text;                  // as given: "--trace", "-t", or the operand
    std::string value;                 // the option's value
    std::size_t arg = 0;               // the index of the argument it starts in
};

struct SplitLine {
    std::vector<OptionToken> tokens;
    std::string error;     // non-empty: a usage error at args[errorArg]
    std::size_t errorArg = 0;
    std::string unknown;   // with an error for an unknown option: that option ("--frob", "-x")
    std::size_t stoppedAt = 0;  // with stopAtUnknown: the first argument not taken
};

// Splits `args` (without the program name) into options and operands by the rows in `table`,
// in the GNU way: "--name=value" or "--name value"; "-x", "-xVALUE" or "-x VALUE"; flags in
// one cluster ("-vv", "-vh"); "--" ends the options, so that every argument after it is an
// operand, wherever it stands; a lone "-" and a negative number ("-0.5") are operands. A
// value is taken whatever it looks like ("--dac -1"). The first fault ends the split (unknown
// option, missing value, value given to a flag). With `stopAtUnknown`, an operand or an
// unknown option ends it instead, with no error, at `stoppedAt`.
SplitLine SplitCommandLine(const std::vector<std::string>& args,
                           const std::vector<const OptionDef*>& table, bool stopAtUnknown);

// The help lines of `rows` for `program`, under their group headings in the order the groups
// first appear: "  -t, --trace FILE   what it does", wrapped at 79 columns, then its example.
std::string OptionHelp(const std::vector<const OptionDef*>& rows, unsigned program);

// `text` wrapped at 79 columns, every line indented by `indent` spaces, the first line
// starting at column `first` (a label already written before it), or on a line of its own
// when the label reaches past `indent`.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t first);
