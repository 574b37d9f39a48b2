// The bus view in the panel program: linked into the executable, it registers the window with
// the start-up of the panel toolkit, which sets it up once the application object exists.
//
// The bus view watches every port the program opens, outside the line trace, so that both
// see the same accesses; it records only while it is shown. Its window is built when it is
// first shown (at start with --bus-view, else on Ctrl+L), not before the program's panels.
#include <algorithm>
#include <memory>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include "platform/bus/bus_recorder.h"
#include "platform/bus/ui/bus_view.h"
#include "platform/io/port_backend.h"
#include "platform/ui/panel/ui_engine.h"
#include "platform/ui/tool_windows.h"

namespace {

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

const ui::ToolWindowRegistration kBusView("--bus-view", SetUpBusView);

}  // namespace
