#include "platform/ui/ui_testing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/ui/controls/timer_widget.h"
#include "platform/ui/panel/ui_engine.h"

namespace ui_testing {
namespace {

template <typename T>
bool Enter(int panel, int control, T value) {
    int status = 0;
    ui::ControlSlot* slot = ui::FindControl(panel, control, &status);
    const ui::CtrlValue v(std::in_place_type<T>, value);
    return slot != nullptr && slot->control->valueType() == ui::TypeOfValue(v) &&
           slot->control->operatorEntry(v);
}

}  // namespace

QApplication& Application() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *app;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt keeps what its dialogs saw (a file dialog's last folder and history) in the user's
    // configuration: a test process gets a configuration folder of its own, so that no run
    // depends on an earlier one and none writes to the home directory. Removed at exit.
    static QTemporaryDir config(QDir::tempPath() + QStringLiteral("/pinwork-qt-config-XXXXXX"));
    if (config.isValid()) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    static int argc = 1;
    static char name[] = "pinwork-tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);  // lives as long as the process
    app->setQuitOnLastWindowClosed(false);
    return *app;
}

void SetPopupRecorder(PopupRecorder recorder) {
    if (!recorder) {
        ui::SetPopupHandler(nullptr);
        return;
    }
    ui::SetPopupHandler([recorder](const char* title, const char* message) {
        recorder(title, message);
    });
}

void SetPanelSearchDirs(const std::vector<std::string>& dirs) {
    QStringList list;
    for (const std::string& d : dirs) {
        list.append(QString::fromStdString(d));
    }
    ui::SetSearchDirs(list);
}

void ResetPanelSearchDirs() { ui::SetSearchDirs(std::nullopt); }

bool OperatorSetValue(int panel, int control, int value) { return Enter(panel, control, value); }
bool OperatorSetValue(int panel, int control, std::uint8_t value) {
    return Enter(panel, control, value);
}
bool OperatorSetValue(int panel, int control, double value) {
    return Enter(panel, control, value);
}

bool PressCloseButton(int panel) {
    ui::Panel* p = ui::FindPanel(panel);
    if (p == nullptr) {
        return false;
    }
    // The same request the window system makes when its close button is pressed.
    p->root->close();
    return true;
}

QWidget* PanelWidget(int panel) {
    ui::Panel* p = ui::FindPanel(panel);
    return p == nullptr ? nullptr : p->root.get();
}

QWidget* ControlWidget(int panel, int control) {
    int status = 0;
    ui::ControlSlot* slot = ui::FindControl(panel, control, &status);
    return slot == nullptr ? nullptr : slot->control->widget();
}

bool FireTimerTick(int panel, int control) {
    int status = 0;
    ui::ControlSlot* slot = ui::FindControl(panel, control, &status);
    auto* timer = slot == nullptr ? nullptr : dynamic_cast<PwTimer*>(slot->control);
    if (timer == nullptr) {
        return false;
    }
    timer->tick();
    return true;
}

void ResetEngine() {
    ui::DiscardAllPanels();
    ui::SetSearchDirs(std::nullopt);
    ui::SetPopupHandler(nullptr);
    ui::SetQuitAfter(-1);
    ui::ClearPanelFault();
}

}  // namespace ui_testing
