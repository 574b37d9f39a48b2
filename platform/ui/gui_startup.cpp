#include "platform/ui/gui_startup.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QString>

namespace ui {
namespace {

// Qt with the X11 or Wayland platform opens its display connection, event-loop wake-up
// pipes, the session bus and font files before the first panel; with fewer than this many
// descriptors free it fails at a point where it can only abort.
constexpr long kMinFreeDescriptors = 32;

const char kWhatToDo[] =
    "run pinwork in a desktop session, use pinwork-cli (no panels, no display), or add "
    "-platform offscreen to run it with no window shown";

long OpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return 3;
    long n = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') ++n;
    }
    closedir(dir);
    return n - 1;   // the directory's own descriptor
}

bool CheckDescriptors(std::string* error) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    const long open = OpenDescriptors();
    const long soft = static_cast<long>(limit.rlim_cur);
    if (soft - open >= kMinFreeDescriptors) return true;
    *error = "only " + std::to_string(soft) + " file descriptors may be open (ulimit -n), " +
             std::to_string(open) + " of them in use; the panels need " +
             std::to_string(kMinFreeDescriptors) + " free: raise the limit (ulimit -n 1024) "
             "or use pinwork-cli";
    return false;
}

// The platform Qt will start: the last -platform option, else QT_QPA_PLATFORM; empty for
// Qt's default, which on Linux is X11.
std::string RequestedPlatform(int argc, char** argv) {
    std::string name;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            name = argv[++i];
        }
    }
    if (name.empty()) {
        const char* env = std::getenv("QT_QPA_PLATFORM");
        name = env == nullptr ? "" : env;
    }
    return name.substr(0, name.find_first_of(":;"));
}

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

bool CheckDisplay(int argc, char** argv, std::string* error) {
    const std::string platform = RequestedPlatform(argc, argv);
    if (platform.empty() && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        *error = std::string("no display to show the panels on (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set): ") + kWhatToDo;
        return false;
    }
    if (platform == "xcb" && !Set("DISPLAY")) {
        *error = std::string("no X display to show the panels on (DISPLAY is not set): ") +
                 kWhatToDo;
        return false;
    }
    return true;
}

// While Qt starts, its messages are held: a failing platform plugin ends in a fatal message,
// which becomes one line of the program's own; otherwise they are passed on as they came.
struct Held {
    QtMsgType type;
    const char* file;       // the context's strings are static in the code that logs
    int line;
    const char* function;
    const char* category;
    QString message;
};
std::vector<Held>* g_held = nullptr;
QtMessageHandler g_previous = nullptr;
std::string g_platform;   // the platform asked for; empty for Qt's default

// Qt's list of the platforms it has, from its fatal message; empty when the one asked for is
// among them (the fault is then elsewhere, and the list no help).
QString OtherPlatforms(const QString& fatal) {
    const qsizetype at = fatal.indexOf(QLatin1String("Available platform plugins are:"));
    if (at < 0) return {};
    QString list = fatal.mid(at + 31).simplified();
    if (list.endsWith(QLatin1Char('.'))) list.chop(1);
    const QString wanted = QString::fromStdString(g_platform.empty() ? "xcb" : g_platform);
    return list.split(QStringLiteral(", ")).contains(wanted) ? QString() : list;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        g_held->push_back({type, context.file, context.line, context.function, context.category,
                           message});
        return;
    }
    QString reason;
    for (const Held& h : *g_held) {
        if (h.category != nullptr && std::strncmp(h.category, "qt.qpa", 6) == 0) {
            reason = h.message;
            break;
        }
    }
    const QString available = OtherPlatforms(message);
    std::fprintf(stderr, "pinwork: the panels cannot be shown: %s%s%s%s: %s\n",
                 reason.isEmpty() ? "Qt's platform plugin did not start"
                                  : reason.simplified().toLocal8Bit().constData(),
                 available.isEmpty() ? "" : " (platforms: ",
                 available.toLocal8Bit().constData(),
                 available.isEmpty() ? "" : ")", kWhatToDo);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

QApplication* StartApplication(int& argc, char** argv, std::string* error) {
    if (!CheckDescriptors(error) || !CheckDisplay(argc, argv, error)) {
        return nullptr;
    }
    std::vector<Held> held;
    g_held = &held;
    g_platform = RequestedPlatform(argc, argv);
    g_previous = qInstallMessageHandler(HoldMessage);
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(g_previous);
    g_held = nullptr;
    for (const Held& h : held) {
        qt_message_output(h.type, QMessageLogContext(h.file, h.line, h.function, h.category),
                          h.message);
    }
    return app;
}

}  // namespace ui
