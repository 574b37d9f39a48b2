// pinwork-cli --help, made from the tables of commands and options (args.h).
#include "cli/run.h"

#include "platform/core/option_table.h"
#include "platform/start/engine_options.h"

namespace cli {
namespace {

constexpr std::size_t kWidth = 79;
// Column where a command's help text starts. Two columns of gap must fit before it, so a synopsis
// of up to 17 characters can share its line with the help, and one of 18 cannot.
constexpr std::size_t kCommandText = 19;

// "monitor [--interval MS] [--count N] ...", wrapped with its later lines under the first
// option.
std::string Synopsis(const CommandDef& command) {
    std::string words = command.name;
    if (!command.operands.empty()) words += " " + command.operands;
    for (const OptionDef* def : ToolOptionTable()) {
        // The commands field is a bit mask with one bit per command. An option whose mask is 0
        // matches no command here and so appears in no synopsis; ToolOptionsHelp still lists it.
        if (def->commands & CommandBit(command.command)) {
            words += " [" + def->name + (def->TakesValue() ? " " + def->valueName : "") + "]";
        }
    }
    // Later lines start past the two leading spaces, the name and one space: for "monitor" that is
    // 2 + 7 + 1 = 10.
    const std::size_t indent = 2 + std::string(command.name).size() + 1;
    std::string text = "  ";
    std::size_t column = 2;
    std::size_t pos = 0;
    bool first = true;
    while (pos < words.size()) {
        // Keep "[--name VALUE]" together.
        std::size_t end = words[pos] == '[' ? words.find(']', pos) + 1 : words.find(' ', pos);
        // The last plain word has no space after it, so find returns npos and this clamp turns it
        // into the end of the string. Setting pos to end + 1 then skips the separating space, or
        // ends the loop.
        end = std::min(end, words.size());
        const std::string word = words.substr(pos, end - pos);
        pos = end + 1;
        // The 1 is the space before the word. At column 70 a word of 8 still fits (70 + 1 + 8 =
        // 79), while one of 9 moves to the next line. A word is never split, so one too long for a
        // line goes out whole.
        if (!first && column + 1 + word.size() > kWidth) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        first = false;
    }
    return text;
}

std::string CommandsHelp() {
    std::string text = "Commands:\n";
    for (const CommandDef& command : CommandTable()) {
        const std::string synopsis = Synopsis(command);
        text += synopsis;
        // A wrapped synopsis always gets its help on separate lines, because its total length no
        // longer tells the column it ended in. In that case Wrapped is given column 20, one past
        // the help column, in place of the length.
        const bool ownLine = synopsis.find('\n') != std::string::npos ||
                             synopsis.size() + 2 > kCommandText;
        text += Wrapped(command.help, kCommandText, ownLine ? kCommandText + 1 : synopsis.size());
        text += std::string(kCommandText + 2, ' ') + command.example + "\n";
    }
    return text + "\n";
}

// The tool's options, each of a command's own saying which commands take it.
std::string ToolOptionsHelp() {
    std::vector<OptionDef> rows;
    for (const OptionDef* def : ToolOptionTable()) {
        // Works on a copy, since the prefix added below must not reach the shared option table.
        OptionDef row = *def;
        // A mask of 0 leaves the help text as it is. Otherwise the names are joined in
        // CommandTable order into a prefix of the form "(A, B) ".
        if (row.commands != 0) {
            std::string names;
            for (const CommandDef& command : CommandTable()) {
                if (row.commands & CommandBit(command.command)) {
                    names += (names.empty() ? "" : ", ") + std::string(command.name);
                }
            }
            row.help = "(" + names + ") " + row.help;
        }
        rows.push_back(std::move(row));
    }
    // The pointers are taken in a second pass, once rows has stopped growing: a push_back that
    // reallocates would leave earlier ones dangling. rows also has to outlive the OptionHelp call.
    std::vector<const OptionDef*> pointers;
    for (const OptionDef& row : rows) pointers.push_back(&row);
    return OptionHelp(pointers, kCommandLineTool);
}

}  // namespace

// The example that opens the help: it works on any machine, with no hardware.
const char* const kFirstExample = "pinwork-cli --bench monitor --dac 1.25 --count 5";

std::string HelpText() {
    std::string text =
        "Usage: pinwork-cli [OPTION]... COMMAND [ARG]...\n"
        "Try it with no hardware, on the simulated bench:\n"
        "  " + std::string(kFirstExample) + "\n"
        "\n"
        "Works the parallel port, and the 12-bit ADC and DAC wired to it as an SPI bus,\n"
        "from the command line, with the same register and converter operations as the\n"
        "panels.\n"
        "Options go before or after the command; '--' ends them.\n"
        "\n";
    // Commands and the tool's options are read from their tables, so a new row appears here by
    // itself. The prose before and after is fixed text and must be kept in step by hand.
    text += CommandsHelp();
    text += ToolOptionsHelp();
    text += EngineOptionsHelp(kCommandLineTool);
    text +=
        "Exit status: 0 done; 1 the port or the ADC failed (one line says why and what\n"
        "to do); 2 a usage error.\n"
        "\n"
        "Each pinwork-cli --bench run starts a fresh simulated bench: a DAC set by one\n"
        "call is back at 0 V in the next ('dac 1.25' then 'adc' reads 0.0). monitor\n"
        "keeps one bench for its whole run, so use 'monitor --dac VOLTS' to see the\n"
        "loopback.\n";
    return text;
}

}  // namespace cli
