// The panel program's --help and --version, answered before the application object exists so
// that they work without a display.
#pragma once

struct EngineOptions;

namespace ui {

// True when `options` ask for the help or the version: it has been written to stdout and
// *exitStatus is 0, or 1 (with the reason on stderr) when stdout could not take it.
bool AnswerHelpOrVersion(const EngineOptions& options, int* exitStatus);

}  // namespace ui
