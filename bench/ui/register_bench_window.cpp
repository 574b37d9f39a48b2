// The bench window of the panel program: opened with --bench once the application object
// exists, at the right of the screen. The program's panels open where the window manager
// puts them, usually top left, so both can be watched at once.
#include <algorithm>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "bench/bench.h"
#include "bench/ui/bench_panel.h"
#include "platform/core/backend_plugin.h"

namespace {

void OpenBenchWindow() {
    QWidget* panel = bench::CreateBenchPanel(bench::TheBoard());  // lives as long as the process
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        panel->adjustSize();
        panel->move(std::max(free.left(), free.right() - panel->width() - 24), free.top() + 24);
    }
    panel->show();
}

const BackendRegistration kBenchWindow("--bench", OpenBenchWindow);

}  // namespace
