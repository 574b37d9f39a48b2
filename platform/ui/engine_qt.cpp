// Starting the engine of the panel program: the command line (Qt's options, then the
// engine's), the application object, the port set-up, the window of a plug-in backend (the
// bench's) and the tool windows the program's wings register (the bus view); and its end,
// which completes the trace.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QString>

#include "platform/core/messages.h"
#include "platform/core/process.h"
#include "platform/engine.h"
#include "platform/io/port_backend.h"
#include "platform/start/engine_options.h"
#include "platform/ui/controls/accessible_controls.h"
#include "platform/ui/gui_startup.h"
#include "platform/ui/panel/ui_engine.h"
#include "platform/ui/posix/stop_signals.h"
#include "platform/ui/program_help.h"
#include "platform/ui/qt_options.h"
#include "platform/ui/remote_panel.h"
#include "platform/ui/tool_windows.h"

namespace {

// Whether the option that shows a tool window at start was given.
bool ShownAtStart(const EngineOptions& options, const std::string& option) {
    return option == "--bus-view" && options.busView;
}

bool UsageError(const std::string& message, int* exitStatus) {
    // The reason and where to read more, as GNU tools do: the reason stays on screen.
    std::fprintf(stderr, "pinwork: %s\nTry 'pinwork --help'.\n", message.c_str());
    *exitStatus = 2;
    return false;
}

}  // namespace

bool InitEngine(int argc, char* argv[], int* exitStatus) {
    ReserveStandardStreams();
    IgnoreWriteSignals();
    std::vector<std::string> args = ui::WithoutQtOptions(argc, argv);
    std::string error;
    const ParsedOptions parsed = ParseEngineOptions(args, /*stopAtFirstOperand=*/false);
    if (!parsed.error.empty()) {
        return UsageError(parsed.error, exitStatus);
    }
    if (ui::AnswerHelpOrVersion(parsed.options, exitStatus)) {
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
    ui::SetUpToolWindows(
        [&](const std::string& option) { return ShownAtStart(parsed.options, option); });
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
