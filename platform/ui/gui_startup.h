// Making the panel program's application object. What would stop Qt from starting (no display,
// a platform plugin that cannot be loaded, too few file descriptors) is found before or while
// it starts and told as one line with what to do, instead of Qt's abort.
#pragma once

#include <string>

class QApplication;

namespace ui {

// The application object, or null with the reason and what to do in `error`. A platform that
// fails while Qt starts ends the process with status 1 after that line on stderr.
QApplication* StartApplication(int& argc, char** argv, std::string* error);

}  // namespace ui
