// Qt's own command-line options: the list pinwork passes on to Qt, and the command line
// without them.
#include "platform/ui/qt_options.h"

namespace {

// QApplication's and QGuiApplication's own, and those of the X11 platform plug-in ("sync" was
// an earlier Qt's: Qt 6.4 takes it nowhere and leaves it unused). tests/panels/qt_options_test
// pins the list and which of them Qt takes where.
constexpr const char* kWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "name", "title",
    "visual", "style", "stylesheet", "qmljsdebugger"};
constexpr const char* kFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount",
                                  "testability"};

}  // namespace

namespace ui {

QtOptionNames QtOwnOptions() {
    return {kWithValue, kFlags};
}

std::vector<std::string> WithoutQtOptions(int argc, char* argv[]) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name.size() < 2 || name[0] != '-') {
            rest.push_back(name);
            continue;
        }
        name.erase(0, name.rfind("--", 0) == 0 ? 2 : 1);
        const bool inlineValue = name.find('=') != std::string::npos;
        name = name.substr(0, name.find('='));
        bool qt = false;
        for (const char* option : kWithValue) {
            if (name == option) {
                qt = true;
                if (!inlineValue && i + 1 < argc) ++i;
            }
        }
        for (const char* option : kFlags) qt = qt || name == option;
        if (!qt) rest.push_back(argv[i]);
    }
    return rest;
}

}  // namespace ui
