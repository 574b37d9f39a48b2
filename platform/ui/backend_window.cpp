// The window of a plug-in backend (the bench's): opened once the program's first panel has
// been painted, and shown again with Ctrl+B from each of the program's panels.
#include <string>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QObject>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "platform/start/backend_plugin.h"
#include "platform/ui/panel/ui_engine.h"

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

}  // namespace ui
