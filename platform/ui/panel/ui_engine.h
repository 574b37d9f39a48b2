// Inside the panel engine: the loaded panels and the delivery of events to callbacks. Shared by
// the engine's own files and its test support; the program sees only ui.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include "platform/ui.h"
#include "platform/ui/controls/ui_control.h"

namespace ui {

struct ControlSlot {
    UiControl* control = nullptr;
    CtrlCallbackPtr callback = nullptr;
};

// A panel's controls by number. Every value the program gets or sets goes through here, many
// per timer tick: the small numbers panel files use are an index into a table, others (any
// int is a valid control number) are looked up in a map.
class ControlTable {
public:
    void add(int id, ControlSlot slot);
    ControlSlot* find(int id) {
        if (id >= 0 && static_cast<std::size_t>(id) < direct_.size()) {
            ControlSlot& s = direct_[static_cast<std::size_t>(id)];
            return s.control != nullptr ? &s : nullptr;
        }
        const auto it = others_.find(id);
        return it == others_.end() ? nullptr : &it->second;
    }

private:
    static constexpr int kDirect = 1024;
    std::vector<ControlSlot> direct_;
    std::map<int, ControlSlot> others_;
};

struct Panel {
    int handle = 0;
    QString file;                 // where it was loaded from, for faults
    bool measured = false;        // found to fit a screen (first DisplayPanel)
    std::unique_ptr<QWidget> root;
    PanelCallbackPtr callback = nullptr;
    ControlTable controls;
    std::unique_ptr<QObject> watcher;   // declared last: destroyed before the widgets
};

Panel* FindPanel(int handle);
// The control, or null with *status UI_ERR_BAD_PANEL or UI_ERR_BAD_CONTROL.
ControlSlot* FindControl(int panel, int control, int* status);
// Discards every panel (and any event still waiting for delivery).
void DiscardAllPanels();

// Callbacks run one at a time: an event that arrives while a callback runs (from the nested
// loop of a modal pop-up, say) waits until it has returned; a timer tick is dropped instead,
// the next one comes soon enough.
void DeliverControlEvent(int panel, int control, int event);
void DeliverPanelEvent(int panel, int event);

// Called just before each timer tick reaches its callback (the bus view marks where a tick's
// port accesses begin). Null for none.
void SetTimerTickObserver(std::function<void()> observer);
// Called just after each timer tick's callback has returned (the remote-control service
// answers what waited for the tick). Null for none.
void SetTimerTickDoneObserver(std::function<void()> observer);

// Where files named without a directory are looked for; unset: the executable's directory,
// then the data directory installed beside it (../share/pinwork).
void SetSearchDirs(std::optional<QStringList> dirs);
QStringList SearchDirs();

// Replaces the modal message box (null: the message box again).
using PopupHandler = std::function<void(const char* title, const char* message)>;
void SetPopupHandler(PopupHandler handler);

// A panel-load fault for a person at the screen: a message box (or the pop-up handler), none
// where there is no screen (offscreen, minimal).
void ShowLoadFault(const QString& text);

// A fault the program goes on after, for a person at the screen: a message box that does not
// wait for its OK (the timer goes on ticking behind it), or the pop-up handler.
void ShowRunningFault(const QString& title, const QString& text);

// The engine's keys on each of the program's panels: with a backend that has a window of its
// own (the bench's), Ctrl+B shows that window again after it was closed.
void AddProgramShortcuts(QWidget* panel);
// The option of the chosen backend whose window that is; empty for none.
std::string& BackendWithWindow();
// Opens the window of the backend chosen by `option` once the first of the program's own
// windows has been painted: the program's panel is on the screen first, and the backend
// window's building and layout follow it in the event loop.
void OpenBackendWindowAfterFirstPaint(const std::string& option);

// The program's icon, for its windows.
QIcon ProgramIcon();
// Runs `run` with Qt's library paths empty, so that what it makes finds no plug-in and loads
// none; the paths are back when it returns. (Setting them again has Qt look through them
// anew, which costs a little: for one-off work only.)
void WithoutPluginPaths(const std::function<void()>& run);
// Reads the style's own pictures that the first paint needs without the image-format
// plug-ins Qt would load to read them (see engine_qt.cpp).
void PreloadStylePictures();

// RunUserInterface ends by itself `ms` milliseconds after it starts (negative: never).
void SetQuitAfter(int ms);

// A panel that turned out not to fit a screen when it was first shown is a fault of its file,
// as one that cannot be loaded is: the program ends, RunUserInterface returning at once (now,
// or when it is called), and EndEngine with the status of a failed load.
void EndForPanelFault();
bool EndedForPanelFault();
void ClearPanelFault();  // tests: the next program run starts clean

}  // namespace ui
