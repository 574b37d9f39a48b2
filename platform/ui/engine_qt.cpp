// Starting the engine of the panel program: the command line, the application object, the
// port set-up and the window of a plug-in backend (the bench's).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QKeySequence>
#include <QList>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>
#include <QShortcut>
#include <QStyle>
#include <QRect>
#include <QSize>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/engine.h"
#include "platform/start/engine_options.h"
#include "platform/core/process.h"
#include "platform/bus/bus_recorder.h"
#include "platform/io/port_backend.h"
#include "platform/ui/controls/accessible_controls.h"
#include "platform/bus/ui/bus_view.h"
#include "platform/ui/gui_startup.h"
#include "platform/ui/remote_panel.h"
#include "platform/ui/posix/stop_signals.h"
#include "platform/ui/panel/ui_engine.h"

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
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return 0;
    }
    std::fprintf(stderr, "pinwork: %s: cannot write to standard output: %s\n", what,
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
}

// --help and --version are answered before the application object exists, so that they work
// without a display.
bool Informational(const EngineOptions& options, int* exitStatus) {
    errno = 0;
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

// Qt's own command-line options, which QApplication takes out of argv (with one dash or two).
// Knowing them lets the engine check its own options before the application object exists,
// so that a mistyped option is a usage error even where no display can be opened.
std::vector<std::string> WithoutQtOptions(int argc, char* argv[]) {
    static const char* const withValue[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "session", "display", "geometry", "name", "title",
        "visual", "style", "stylesheet", "qmljsdebugger"};
    static const char* const flags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount",
                                        "testability"};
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
        for (const char* option : withValue) {
            if (name == option) {
                qt = true;
                if (!inlineValue && i + 1 < argc) ++i;
            }
        }
        for (const char* option : flags) qt = qt || name == option;
        if (!qt) rest.push_back(argv[i]);
    }
    return rest;
}

// The bus view watches every port the program opens, outside the line trace, so that both
// see the same accesses; it records only while it is shown. Its window is built when it is
// first shown (at start with --bus-view, else on Ctrl+L), not before the program's panels.
void SetUpBusView(bool showAtStart) {
    static std::shared_ptr<BusRecorder> recorder = std::make_shared<BusRecorder>();
    AddPortDecorator(RecordWhileOn(recorder));
    ui::SetTimerTickObserver(MarkTicksWhileOn(recorder));
    static ui::BusView* built = nullptr;  // lives as long as the process
    const auto view = [] {
        if (built == nullptr) built = new ui::BusView(recorder);
        return built;
    };
    ui::InstallBusViewShortcut(view);
    if (showAtStart) {
        ui::BusView* shown = view();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            shown->adjustSize();
            shown->move(free.left() + 24,
                        std::max(free.top(), free.bottom() - shown->height() - 24));
        }
        shown->show();
    }
}

bool UsageError(const std::string& message, int* exitStatus) {
    // The reason and where to read more, as GNU tools do: the reason stays on screen.
    std::fprintf(stderr, "pinwork: %s\nTry 'pinwork --help'.\n", message.c_str());
    *exitStatus = 2;
    return false;
}

}  // namespace

// The icon is compiled into this library; a static library's resources are registered by
// hand (outside any namespace, as Qt's macro requires).
static void RegisterIconResource() {
    Q_INIT_RESOURCE(pinwork);
}

namespace ui {

std::string& BackendWithWindow() {
    static std::string option;
    return option;
}

namespace {

// Waits for the first paint of any window, then opens the backend's window from the event
// loop, once that paint has been flushed, and goes.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(std::string option) : option_(std::move(option)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_ && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            done_ = true;
            QTimer::singleShot(0, this, [this] {
                OpenBackendWindow(option_);
                deleteLater();
            });
        }
        return false;
    }

private:
    std::string option_;
    bool done_ = false;
};

}  // namespace

void OpenBackendWindowAfterFirstPaint(const std::string& option) {
    qApp->installEventFilter(new AfterFirstPaint(option));  // removes itself once it has run
}

void AddProgramShortcuts(QWidget* panel) {
    if (BackendWithWindow().empty()) return;
    auto* showWindow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), panel);
    showWindow->setContext(Qt::WindowShortcut);
    QObject::connect(showWindow, &QShortcut::activated,
                     [] { OpenBackendWindow(BackendWithWindow()); });
}

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The drawing of resources/pinwork.svg, rendered beforehand into the sizes a window manager
// asks for (scripts/render-icon.sh). A size is read only when it is first drawn, as PNG, which
// Qt reads itself, by a reader told the format and not to guess it: one that may guess (as
// adding a file to an icon does) loads every image-format plug-in to ask it, and the SVG one
// brings the SVG library. So the icon costs nothing at start but its list of sizes.
class ProgramIconEngine : public QIconEngine {
public:
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("pinwork-png"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : kIconSizes) sizes.append(QSize(size, size));
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded(size).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded(size).pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Loaded(size * scale).pixmap(size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF()
                                                         : 1.0;
        Loaded(rect.size() * scale).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    // The icon of the sizes read so far, with the one that best draws `wanted` among them:
    // the smallest at least as large, else the largest. Qt's own icon engine then scales it
    // and makes its disabled and selected looks.
    const QIcon& Loaded(const QSize& wanted) {
        const int want = std::max(wanted.width(), wanted.height());
        int best = kIconSizes[std::size(kIconSizes) - 1];
        for (const int size : kIconSizes) {
            if (size >= want) {
                best = size;
                break;
            }
        }
        if (!read_.contains(best)) {
            read_.append(best);
            QImageReader reader(QStringLiteral(":/pinwork/pinwork-%1.png").arg(best), "png");
            reader.setAutoDetectImageFormat(false);
            loaded_.addPixmap(QPixmap::fromImageReader(&reader));
        }
        return loaded_;
    }

    QIcon loaded_;
    QList<int> read_;
};

}  // namespace

// Fusion, the style Qt takes where the desktop names none, draws every group box's frame from
// a PNG among Qt's own resources, loaded by its file name at the first paint. Given a file
// name, Qt's image reader first has every image-format plug-in loaded to ask whether it reads
// the format (the SVG one brings Qt SVG with it), and only then reads the PNG itself: that
// would come before the program's first panel is on the screen. Loaded here, with no plug-in
// path for the moment it takes, the picture is read by Qt's own reader and kept in the pixmap
// cache, where the style finds it; the paths are back before any window is made, and every
// plug-in can be had for whatever comes later. Under another style, or a Qt that names the
// picture otherwise, this reads nothing and changes nothing.
void PreloadStylePictures() {
    const QStyle* style = QApplication::style();
    if (style == nullptr || style->name() != QLatin1String("fusion")) {
        return;
    }
    WithoutPluginPaths([] {
        QPixmap frame;
        frame.load(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    });
}

void WithoutPluginPaths(const std::function<void()>& run) {
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    run();
    QCoreApplication::setLibraryPaths(paths);
}

QIcon ProgramIcon() {
    static const bool registered = (RegisterIconResource(), true);
    (void)registered;
    return QIcon(new ProgramIconEngine);
}

}  // namespace ui

bool InitEngine(int argc, char* argv[], int* exitStatus) {
    ReserveStandardStreams();
    IgnoreWriteSignals();
    std::vector<std::string> args = WithoutQtOptions(argc, argv);
    std::string error;
    const ParsedOptions parsed = ParseEngineOptions(args, /*stopAtFirstOperand=*/false);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error, exitStatus);
    }
    if (Informational(parsed.options, exitStatus)) {
        return false;
    }
    if (!parsed.rest.empty()) {
        return UsageError("unexpected argument " + Quoted(parsed.rest.front()), exitStatus);
    }
    ui::InstallStopSignals();  // from here on the trace file is completed however we end
    if (!ApplyEngineOptions(parsed.options, &error)) {
        std::fprintf(stderr, "pinwork: %s\n", error.c_str());
        *exitStatus = 1;
        return false;
    }

    // Qt takes its own options out of argv; the count must outlive the application object.
    static int qtArgc = 0;
    qtArgc = argc;
    QApplication* app = ui::StartApplication(qtArgc, argv, &error);  // lives as long as the process
    if (app == nullptr) {
        std::fprintf(stderr, "pinwork: %s\n", error.c_str());
        *exitStatus = 1;
        return false;
    }
    app->setApplicationName(QStringLiteral("pinwork"));
    app->setApplicationVersion(QString::fromLatin1(EngineVersion()));
    // Closing the bench window or hiding the selection panel ends nothing: the program ends
    // only through its own callbacks.
    app->setQuitOnLastWindowClosed(false);
    ui::SetQuitAfter(parsed.options.quitAfterMs);
    ui::WatchStopSignals();
    ui::FlushTraceWhenIdle();
    ui::ShowPublishFaultsWhenIdle();
    ui::InstallAccessibleControls();  // the bench window's chooser too

    ui::PreloadStylePictures();
    app->setWindowIcon(ui::ProgramIcon());
    // Wayland compositors take the icon (and the name in docks) from the desktop entry that
    // the application names, not from the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("pinwork"));
    if (parsed.options.backend == PortBackendKind::kPlugin) {
        ui::BackendWithWindow() = parsed.options.plugin;
        ui::OpenBackendWindowAfterFirstPaint(parsed.options.plugin);
    }
    SetUpBusView(parsed.options.busView);
    if (parsed.options.serve) {
        const std::string backend = parsed.options.backend == PortBackendKind::kPlugin
                                        ? parsed.options.plugin.substr(2)
                                        : std::string();
        if (!ui::StartRemote(parsed.options.serveAddress, backend, &error)) {
            std::fprintf(stderr, "pinwork: %s\n", error.c_str());
            ui::ShowLoadFault(QString::fromStdString("pinwork: " + error));
            *exitStatus = 1;
            return false;
        }
    }
    *exitStatus = 0;
    return true;
}

int EndEngine(int exitStatus) {
    std::string why;
    if (!FinishEngine(&why)) {
        ui::SayTraceFault(why);
        return 1;
    }
    // A panel that could not be shown ends the program as a panel file that could not be
    // loaded does (the program's start-up returns -1, status 255).
    return ui::EndedForPanelFault() ? -1 : exitStatus;
}
