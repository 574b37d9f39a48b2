// Loading, showing and hiding panels; the window and focus events of a panel; the delivery of
// every event to its callback.
#include <cstdio>
#include <deque>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

#include "platform/core/verbose.h"
#include "platform/ui/controls/accessible_controls.h"
#include "platform/ui/controls/timer_widget.h"
#include "platform/ui/panel/panel_loader.h"
#include "platform/ui/panel/ui_engine.h"

namespace ui {
namespace {

// A handle is also the index into panels. Numbering starts at 1, so slot 0 stays empty and handle
// 0 can mean "no parent". The flag and queue below belong to Run, and there is no lock, so
// everything here must be used from one thread.
struct Registry {
    std::vector<std::unique_ptr<Panel>> panels;   // by handle; handles are never reused
    int nextHandle = 1;
    // Unset means SearchDirs works out the defaults; a list that is set but empty is taken as it
    // stands, with nowhere to look.
    std::optional<QStringList> searchDirs;
    bool inCallback = false;
    std::deque<std::function<void()>> waiting;
    std::function<void()> tickObserver;
    std::function<void()> tickDoneObserver;
};

// Never destroyed: panels are widgets, and widgets must not outlive the application object
// in the order of static destruction at exit.
Registry& R() {
    static Registry* registry = new Registry;
    return *registry;
}

// Keeps callbacks from nesting. If callback A sets off event B, B is queued here and runs only
// after A has returned. With dropWhenBusy the call is discarded instead, so timer ticks cannot
// pile up behind a slow callback.
void Run(std::function<void()> call, bool dropWhenBusy) {
    Registry& r = R();
    if (r.inCallback) {
        if (!dropWhenBusy) {
            r.waiting.push_back(std::move(call));
        }
        return;
    }
    r.inCallback = true;
    call();
    // The flag stays set while the queue drains, so events raised by a queued call join the end of
    // the same queue. Each call is taken off the queue before it runs, because it may add to the
    // queue or clear it through DiscardAllPanels.
    while (!r.waiting.empty()) {
        std::function<void()> next = std::move(r.waiting.front());
        r.waiting.pop_front();
        next();
    }
    r.inCallback = false;
}

// Turns the window's close button, its activation and the controls' focus changes into
// events. The close event is always refused: the panel callback decides what closing means.
class PanelWatcher : public QObject {
public:
    PanelWatcher(int handle, QWidget* root) : handle_(handle), root_(root) {}
    void watch(QWidget* control, int id) {
        ids_[control] = id;
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == root_) {
            switch (event->type()) {
            case QEvent::Close:
                // Both steps are needed: ignore() tells Qt that the close was refused, and
                // returning true keeps the event from the widget's own handler, which accepts it
                // by default. The other events are only observed and go on to the widget.
                event->ignore();
                DeliverPanelEvent(handle_, EVENT_CLOSE);
                return true;
            case QEvent::WindowActivate:
                DeliverPanelEvent(handle_, EVENT_GOT_FOCUS);
                break;
            case QEvent::WindowDeactivate:
                DeliverPanelEvent(handle_, EVENT_LOST_FOCUS);
                break;
            default:
                break;
            }
            return false;
        }
        const auto it = ids_.find(object);
        if (it != ids_.end() &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            // A chooser's own list taking the focus is no loss of focus.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                DeliverControlEvent(handle_, it->second, event->type() == QEvent::FocusIn
                                                             ? EVENT_GOT_FOCUS
                                                             : EVENT_LOST_FOCUS);
            }
        }
        return false;
    }

private:
    int handle_;
    QWidget* root_;
    std::map<QObject*, int> ids_;
};

void Complain(const QString& where, const QString& fault) {
    std::fprintf(stderr, "%s: %s\n", where.toLocal8Bit().constData(),
                 fault.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

// Small ids index a vector directly, while negative ids and those from kDirect up go to the map.
// Adding id 5 to an empty table makes six slots, with 0 to 4 left in their default state. A second
// add with the same id replaces the first.
void ControlTable::add(int id, ControlSlot slot) {
    if (id >= 0 && id < kDirect) {
        if (static_cast<std::size_t>(id) >= direct_.size()) {
            direct_.resize(static_cast<std::size_t>(id) + 1);
        }
        direct_[static_cast<std::size_t>(id)] = slot;
    } else {
        others_[id] = slot;
    }
}

// Gives null for a handle out of range and also for an empty slot, such as one whose panel was
// discarded. Event delivery relies on this to drop events for a panel that is gone.
Panel* FindPanel(int handle) {
    const auto& panels = R().panels;
    if (handle <= 0 || static_cast<std::size_t>(handle) >= panels.size()) {
        return nullptr;
    }
    return panels[static_cast<std::size_t>(handle)].get();
}

// Always writes *status, so callers can return it directly when the result is null. The panel is
// checked before the control.
ControlSlot* FindControl(int panel, int control, int* status) {
    Panel* p = FindPanel(panel);
    if (p == nullptr) {
        *status = UI_ERR_BAD_PANEL;
        return nullptr;
    }
    ControlSlot* slot = p->controls.find(control);
    *status = slot == nullptr ? UI_ERR_BAD_CONTROL : UI_OK;
    return slot;
}

void DiscardAllPanels() {
    R().waiting.clear();
    // Out of the registry before they go: an event sent while a window is destroyed finds no
    // half-destroyed panel.
    std::vector<std::unique_ptr<Panel>> doomed;
    // nextHandle is not reset, so old handles stay dead: after panels 1 and 2 are discarded, the
    // next load gets 3 and slots 0 to 2 are null.
    doomed.swap(R().panels);
    doomed.clear();
}

// The lookup is inside the queued call, so it is made when the event is delivered, not when it is
// raised; the panel may have been discarded in between.
void DeliverControlEvent(int panel, int control, int event) {
    Run([=] {
        int status = 0;
        ControlSlot* slot = FindControl(panel, control, &status);
        if (slot != nullptr && slot->callback != nullptr) {
            if (event == EVENT_TIMER_TICK && R().tickObserver) {
                R().tickObserver();
            }
            slot->callback(panel, control, event, nullptr, 0, 0);
            // The slot is not touched after the callback, which may have discarded its own panel.
            // The observers run only around ticks that have a callback.
            if (event == EVENT_TIMER_TICK && R().tickDoneObserver) {
                R().tickDoneObserver();
            }
        }
    }, event == EVENT_TIMER_TICK);
}

void DeliverPanelEvent(int panel, int event) {
    Run([=] {
        Panel* p = FindPanel(panel);
        if (p != nullptr && p->callback != nullptr) {
            p->callback(panel, event, nullptr, 0, 0);
        }
    }, false);
}

void SetTimerTickObserver(std::function<void()> observer) {
    R().tickObserver = std::move(observer);
}

void SetTimerTickDoneObserver(std::function<void()> observer) {
    R().tickDoneObserver = std::move(observer);
}

void SetSearchDirs(std::optional<QStringList> dirs) { R().searchDirs = std::move(dirs); }

// Order matters, since the loader takes the first directory that holds the file. Directories given
// to SetSearchDirs replace both defaults rather than adding to them.
QStringList SearchDirs() {
    if (R().searchDirs) {
        return *R().searchDirs;
    }
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir, QDir::cleanPath(exeDir + QStringLiteral("/" PINWORK_DATA_FROM_BIN))};
}

}  // namespace ui

// Builds and wires the whole panel before registering it under its handle. Until then FindPanel
// does not know the handle, so an event delivered during the wiring does nothing; one raised while
// another callback is running is queued and sees the finished panel.
int LoadPanel(int parent, const char* fileName, int resource) {
    const QString name = fileName == nullptr ? QString() : QString::fromLocal8Bit(fileName);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ui::Complain(name, QStringLiteral("the panel engine has not been started"));
        return UI_ERR_NOT_RUNNING;
    }
    if (parent != 0) {
        ui::Complain(name, QStringLiteral("only top-level panels (parent 0) can be loaded"));
        return UI_ERR_BAD_PANEL;
    }
    ui::InstallAccessibleControls();
    ui::LoadedPanel loaded;
    QString where;
    QString fault;
    if (!ui::LoadPanelFile(name, resource, ui::SearchDirs(), &loaded, &where, &fault)) {
        ui::Complain(where, fault);
        ui::ShowLoadFault(QStringLiteral("%1: %2").arg(where, fault));
        return UI_ERR_PANEL_FILE;
    }
    VerboseNote("panel \"" + name.toStdString() + "\" loaded from " + where.toStdString());

    auto panel = std::make_unique<ui::Panel>();
    // Taken only after the file has loaded, so a failed load uses up no handle.
    const int handle = ui::R().nextHandle++;
    panel->handle = handle;
    panel->file = where;
    panel->callback = loaded.callback;
    panel->root = std::move(loaded.root);
    // A screen reader names the window by its title, in step with SetPanelAttribute.
    panel->root->setAccessibleName(panel->root->windowTitle());
    auto watcher = std::make_unique<ui::PanelWatcher>(handle, panel->root.get());
    panel->root->installEventFilter(watcher.get());
    for (const ui::LoadedControl& c : loaded.controls) {
        panel->controls.add(c.id, {c.control, c.callback});
        watcher->watch(c.control->widget(), c.id);
        const int id = c.id;
        // The sinks capture the handle and id by value, never a pointer to the panel or slot, so a
        // late event is looked up afresh and is dropped if the panel is gone.
        c.control->setEventSink([handle, id](int event) {
            ui::DeliverControlEvent(handle, id, event);
        });
        if (auto* timer = dynamic_cast<PwTimer*>(c.control)) {
            timer->setTickSink([handle, id] {
                ui::DeliverControlEvent(handle, id, EVENT_TIMER_TICK);
            });
        }
    }
    // Ctrl+W asks to close the panel from the keyboard, exactly as its close button does.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), panel->root.get());
    // Makes the shortcut work whichever control in the window has the focus.
    close->setContext(Qt::WindowShortcut);
    QObject::connect(close, &QShortcut::activated, [handle] {
        ui::DeliverPanelEvent(handle, EVENT_CLOSE);
    });
    panel->watcher = std::move(watcher);
    ui::AddProgramShortcuts(panel->root.get());
    auto& panels = ui::R().panels;
    // Handle 3 needs a vector of four slots; any slots skipped on the way are null.
    if (panels.size() <= static_cast<std::size_t>(handle)) {
        panels.resize(static_cast<std::size_t>(handle) + 1);
    }
    panels[static_cast<std::size_t>(handle)] = std::move(panel);
    return handle;
}

int DisplayPanel(int panel) {
    ui::Panel* p = ui::FindPanel(panel);
    if (p == nullptr) {
        return UI_ERR_BAD_PANEL;
    }
    // The size check runs on the first display, not at load. Success is remembered, but after a
    // failure the next call measures again.
    if (!p->measured) {
        QString fault;
        if (!ui::PanelFitsAScreen(p->root.get(), &fault)) {
            ui::Complain(p->file, fault);
            ui::ShowLoadFault(QStringLiteral("%1: %2").arg(p->file, fault));
            ui::EndForPanelFault();
            return UI_ERR_PANEL_FILE;
        }
        p->measured = true;
    }
    // Shown for the first time, a panel opens at the top left of the screen: the program's
    // windows then have a known place, which a backend's window (the bench's) keeps clear of.
    const char* placed = "pinworkPlaced";
    // A property never set reads as false. Once it is set, later calls leave the window where the
    // operator has moved it.
    if (!p->root->property(placed).toBool()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            p->root->move(screen->availableGeometry().topLeft());
        }
        p->root->setProperty(placed, true);
    }
    p->root->show();
    p->root->raise();
    // Also brings forward a panel that is already visible. The activation that follows reaches the
    // callback as EVENT_GOT_FOCUS through the watcher.
    p->root->activateWindow();
    return UI_OK;
}

// The panel stays registered with its controls and callbacks, so DisplayPanel can show the same
// handle again.
int HidePanel(int panel) {
    ui::Panel* p = ui::FindPanel(panel);
    if (p == nullptr) {
        return UI_ERR_BAD_PANEL;
    }
    p->root->hide();
    return UI_OK;
}
