#include "cli/completion.h"

#include "cli/args.h"
#include "platform/start/engine_options.h"

namespace cli {
namespace {

// "--port|-p": the names of an option as a case pattern.
std::string Pattern(const OptionDef& def) {
    return def.shortName != 0 ? def.name + "|-" + def.shortName : def.name;
}

// The branch of `case $prev` that completes the value of `def`.
std::string ValueBranch(const OptionDef& def, bool kernelPorts) {
    std::string body;
    switch (def.value) {
    case ValueKind::kNone:
    case ValueKind::kOptionalText:
        return "";
    case ValueKind::kFile:
        body = "_filedir";
        break;
    case ValueKind::kWordList:
        // Words separated by commas: the word after the last comma, the ones before kept.
        body = "local prefix=\"\"\n"
               "            [[ $cur == *,* ]] && prefix=${cur%,*},\n"
               "            COMPREPLY=($(compgen -P \"$prefix\" -W \"" + def.words +
               "\" -- \"${cur##*,}\"))\n"
               "            compopt -o nospace";
        break;
    case ValueKind::kWord:
    case ValueKind::kText:
        body = "COMPREPLY=($(compgen -W \"" + def.words + "\" -- \"$cur\"))";
        // A real port by its kernel device file; the bench has none.
        if (def.name == "--port" && kernelPorts) {
            body += "\n            [[ \" ${words[*]} \" == *\" --bench \"* ]] ||\n"
                    "                COMPREPLY+=($(compgen -W \"$(compgen -G '/dev/parport*')\" "
                    "-- \"$cur\"))";
        }
        break;
    }
    return "        " + Pattern(def) + ")\n            " + body + "\n            return ;;\n";
}

std::string Words(const std::vector<const OptionDef*>& rows, unsigned program,
                  unsigned command, bool everyCommand) {
    std::string words;
    for (const OptionDef* def : rows) {
        if ((def->programs & program) == 0) continue;
        const bool mine = def->commands == 0 ? everyCommand : (def->commands & command) != 0;
        if (mine) words += (words.empty() ? "" : " ") + def->name;
    }
    return words;
}

std::string Script(const std::string& program, const std::string& function,
                   const std::vector<const OptionDef*>& rows, unsigned mask,
                   const std::vector<CommandDef>& commands, bool kernelPorts) {
    std::string valueCases, valueOptions, freeValues;
    for (const OptionDef* def : rows) {
        if ((def->programs & mask) == 0 || !def->TakesValue()) continue;
        if (def->value == ValueKind::kText && def->words.empty()) {
            freeValues += (freeValues.empty() ? "" : "|") + Pattern(*def);  // nothing to offer
        } else {
            valueCases += ValueBranch(*def, kernelPorts);
        }
        valueOptions += (valueOptions.empty() ? "" : "|") + Pattern(*def);
    }
    if (!freeValues.empty()) {
        valueCases += "        " + freeValues + ")\n            return ;;\n";
    }
    std::string text =
        "# bash completion for " + program + "                          -*- shell-script -*-\n"
        "# Made from the program's option table by pinwork-completion; do not edit.\n"
        "\n" +
        function + "() {\n"
        "    local cur prev words cword split\n"
        "    _init_completion -s || return\n"
        "\n"
        "    # The value of an option.\n"
        "    case $prev in\n" +
        valueCases +
        "    esac\n"
        "    $split && return\n"
        "\n";
    if (commands.empty()) {
        // Options only: offered for any word, unless '--' has ended them.
        return text +
               "    local i\n"
               "    for ((i = 1; i < cword; i++)); do\n"
               "        [[ ${words[i]} == -- ]] && return\n"
               "    done\n"
               "    COMPREPLY=($(compgen -W \"" + Words(rows, mask, 0, true) + "\" -- \"$cur\"))\n"
               "} &&\n"
               "    complete -F " + function + " " + program + "\n";
    }
    text +=
        "    # The command given so far, and whether '--' has ended the options.\n"
        "    local i command=\"\" ended=false operands=\"\"\n"
        "    for ((i = 1; i < cword; i++)); do\n"
        "        if [[ $ended == false ]]; then\n"
        "            case ${words[i]} in\n"
        "                --) ended=true; continue ;;\n";
    if (!valueOptions.empty()) {
        text += "                " + valueOptions + ") ((i++)); continue ;;\n";
    }
    text +=
        "                -?*) continue ;;\n"
        "            esac\n"
        "        fi\n"
        "        [[ -z $command ]] && command=${words[i]}\n"
        "    done\n"
        "\n"
        "    local options=\"" + Words(rows, mask, 0, true) + "\" own=\"\"\n"
        "    case $command in\n";
    for (const CommandDef& c : commands) {
        const std::string own = Words(rows, mask, CommandBit(c.command), false);
        std::string operands = c.operandWords;
        text += "        " + std::string(c.name) + ") own=\"" + own + "\"" +
                (operands.empty() ? "" : "; operands=\"" + operands + "\"") + " ;;\n";
    }
    text += "    esac\n";
    std::string commandNames;
    for (const CommandDef& c : commands) {
        commandNames += (commandNames.empty() ? "" : " ") + std::string(c.name);
    }
    text +=
        "    if [[ $ended == false && $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$own $options\" -- \"$cur\"))\n"
        "    elif [[ -z $command ]]; then\n"
        "        COMPREPLY=($(compgen -W \"" + commandNames + "\" -- \"$cur\"))\n"
        "    else\n"
        "        COMPREPLY=($(compgen -W \"$operands\" -- \"$cur\"))\n"
        "    fi\n"
        "} &&\n"
        "    complete -F " + function + " " + program + "\n";
    return text;
}

}  // namespace

std::string BashCompletion(const std::string& program, bool kernelPorts) {
    if (program == "pinwork-cli") {
        return Script(program, "_pinwork_cli", CommandLineTable(), kCommandLineTool,
                      CommandTable(), kernelPorts);
    }
    return Script(program, "_pinwork", EngineOptionTable(), kPanelProgram, {}, kernelPorts);
}

}  // namespace cli
