// The panel program's --help text (the engine's options, then the keys of the two panel files)
// and --version.
#include "platform/ui/program_help.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/start/engine_options.h"

namespace {

// The keys of the two panel files as shipped (their mnemonics are part of the files).
constexpr const char* kKeyboardHelp =
    "Keyboard (no pointer needed):\n"
    "  Every panel      Tab, Shift+Tab  next, previous control   Space  flip a switch\n"
    "                   Ctrl+W          close the panel, as its close button does\n"
    "                   Ctrl+B          show the bench panel again after it was closed\n"
    "                                   (with --bench)\n"
    "                   Ctrl+L          the bus view (also in the bench window)\n"
    "  Port selection   Alt+P           the port chooser: Up, Down, Home, End or a letter\n"
    "                                   show a port, Return chooses it (Space opens the\n"
    "                                   list; there Return or Space chooses)\n"
    "  Operator panel   Alt+M           Mode: register mode / converter mode\n"
    "                   Alt+D           Data value: type binary (10100101), 0xA5, A5h or\n"
    "                                   165; Up, Down step; Ctrl+0 to Ctrl+7 flip D0 to D7\n"
    "                   Alt+A           DAC set-point: type volts; Up, Down step 0.1 V\n"
    "                   Alt+S  STROBE   Alt+F  AUTOFEED   Alt+I  INIT   Alt+N  SELECT IN\n"
    "                   Alt+L           status lines as pin levels\n"
    "                   Alt+V           control lines as pin levels\n"
    "                   Alt+C           Local: take the panel back from the SCPI client\n"
    "                                   that holds it in remote (with --serve)\n";

// The format takes two strings in order: the engine's option list, then the keyboard table. The
// std::string that EngineOptionsHelp returns lives until the end of the whole call, so its c_str()
// stays valid while fprintf reads it.
void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "Usage: pinwork [Qt options] [OPTION]...\n"
                 "Try it with no hardware, on the simulated bench:\n"
                 "  pinwork --bench\n"
                 "\n"
                 "Exercises a PC parallel port and the 12-bit ADC and DAC wired to it.\n"
                 "\n"
                 "%s"
                 "Qt's own options (-platform NAME, -style NAME, ...) are taken as well.\n"
                 "\n"
                 "%s",
                 EngineOptionsHelp(kPanelProgram).c_str(), kKeyboardHelp);
}

// After --help or --version (errno cleared before it): 0 when the text went out, else 1 with
// the reason.
int Written(const char* what) {
    // stdout is buffered, so a full disk or closed pipe may show only when the buffer is flushed.
    // ferror also catches a write that failed earlier, while the text was being printed, after
    // which the flush alone could still succeed.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return 0;
    }
    // The stream's error flag can be set with errno still 0, and strerror(0) would then describe a
    // success; EIO stands in as a general I/O error.
    std::fprintf(stderr, "pinwork: %s: cannot write to standard output: %s\n", what,
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
}

}  // namespace

namespace ui {

// Answers at most one of the two options and leaves *exitStatus untouched when it returns false,
// so the caller may read it only after true.
bool AnswerHelpOrVersion(const EngineOptions& options, int* exitStatus) {
    // Written reports errno when output fails; without this reset it could name a leftover error
    // from something done before the printing.
    errno = 0;
    // Help is tested first, so with both --help and --version given, only the help is printed.
    if (options.help) {
        PrintUsage(stdout);
        *exitStatus = Written("--help");
        return true;
    }
    if (options.version) {
        std::printf("pinwork %s\n", EngineVersion());
        *exitStatus = Written("--version");
        return true;
    }
    return false;
}

}  // namespace ui
