// Qt's own command-line options, which QApplication takes out of argv (with one dash or two).
// Knowing them lets the engine check its own options before the application object exists,
// so that a mistyped option is a usage error even where no display can be opened.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace ui {

// The names (without their dashes) that pinwork leaves to Qt: those followed by a value
// (`-style fusion` or `-style=fusion`) and those that stand alone.
struct QtOptionNames {
    std::span<const char* const> withValue;
    std::span<const char* const> flags;
};
QtOptionNames QtOwnOptions();

// argv[1..argc) without Qt's options and their values: what the engine parses. A Qt option
// that takes a value and ends the command line takes nothing after it.
std::vector<std::string> WithoutQtOptions(int argc, char* argv[]);

}  // namespace ui
