// Control values and attributes, panel attributes, the event loop and the message pop-up.
#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include "platform/ui/panel/ui_engine.h"

namespace ui {
namespace {

// Every type other than int and uint8_t maps to kDouble, so the templates below fit only int,
// uint8_t and double. A further type needs its own branch here.
template <typename T>
constexpr ValueType kTypeOf = std::is_same_v<T, int>            ? ValueType::kInt
                              : std::is_same_v<T, std::uint8_t> ? ValueType::kUInt8
                                                                : ValueType::kDouble;

// The type must match exactly and nothing is converted: reading an int control through a double
// pointer gives UI_ERR_TYPE. On any error *value is left untouched.
template <typename T>
int GetValue(int panel, int control, T* value) {
    int status = 0;
    ControlSlot* slot = FindControl(panel, control, &status);
    if (slot == nullptr) {
        return status;
    }
    // The type check must precede std::get, which throws if the variant holds another type. A null
    // pointer is reported as a type error too.
    if (value == nullptr || slot->control->valueType() != kTypeOf<T>) {
        return UI_ERR_TYPE;
    }
    *value = std::get<T>(slot->control->heldValue());
    return UI_OK;
}

template <typename T>
int SetValue(int panel, int control, T value) {
    int status = 0;
    ControlSlot* slot = FindControl(panel, control, &status);
    if (slot == nullptr) {
        return status;
    }
    if (slot->control->valueType() != kTypeOf<T>) {
        return UI_ERR_TYPE;
    }
    // Naming the alternative stores the value as exactly T, with no choice among int, uint8_t and
    // double left to conversion rules.
    slot->control->setHeldValue(CtrlValue(std::in_place_type<T>, value));
    return UI_OK;
}

// loop points to the innermost loop started by RunUserInterface and is null when none runs. A
// negative quitAfterMs means no time limit. panelFault stays set until ClearPanelFault.
struct LoopState {
    QEventLoop* loop = nullptr;
    int quitAfterMs = -1;
    // When set, it takes the place of every message box in these functions, so nothing waits for
    // an operator.
    PopupHandler popup;
    bool panelFault = false;
};

LoopState& L() {
    static LoopState* state = new LoopState;
    return *state;
}

bool EngineStarted() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

void SetPopupHandler(PopupHandler handler) { L().popup = std::move(handler); }
void SetQuitAfter(int ms) { L().quitAfterMs = ms; }

// The flag matters even when no loop is running: a panel that fails to display before
// RunUserInterface makes that later call return UI_ERR_PANEL_FILE at once.
void EndForPanelFault() {
    L().panelFault = true;
    if (L().loop != nullptr) {
        L().loop->exit(UI_ERR_PANEL_FILE);
    }
}

bool EndedForPanelFault() { return L().panelFault; }

void ClearPanelFault() { L().panelFault = false; }

}  // namespace ui

int GetCtrlVal(int panel, int control, int* value) { return ui::GetValue(panel, control, value); }
int GetCtrlVal(int panel, int control, std::uint8_t* value) {
    return ui::GetValue(panel, control, value);
}
int GetCtrlVal(int panel, int control, double* value) {
    return ui::GetValue(panel, control, value);
}
int SetCtrlVal(int panel, int control, int value) { return ui::SetValue(panel, control, value); }
int SetCtrlVal(int panel, int control, std::uint8_t value) {
    return ui::SetValue(panel, control, value);
}
int SetCtrlVal(int panel, int control, double value) {
    return ui::SetValue(panel, control, value);
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    int status = 0;
    ui::ControlSlot* slot = ui::FindControl(panel, control, &status);
    return slot == nullptr ? status : slot->control->setCtrlAttribute(attribute, value);
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    int status = 0;
    ui::ControlSlot* slot = ui::FindControl(panel, control, &status);
    if (slot == nullptr) {
        return status;
    }
    // The control is looked up first, so a bad panel or control is reported ahead of a null
    // pointer.
    return value == nullptr ? UI_ERR_ATTRIBUTE : slot->control->getCtrlAttribute(attribute, value);
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    int status = 0;
    ui::ControlSlot* slot = ui::FindControl(panel, control, &status);
    if (slot == nullptr) {
        return status;
    }
    return value == nullptr ? UI_ERR_ATTRIBUTE
                            : slot->control->setCtrlText(attribute, QString::fromUtf8(value));
}

// Copies as much UTF-8 text as fits and always ends it with a zero byte. For "Speed" and size 4, n
// is min(5, 3) = 3, the buffer gets "Spe" and the result is UI_ERR_TRUNCATED; size 6 holds it all
// and gives UI_OK. The size counts bytes, not characters.
int GetCtrlAttribute(int panel, int control, int attribute, char* buffer, std::size_t size) {
    int status = 0;
    ui::ControlSlot* slot = ui::FindControl(panel, control, &status);
    if (slot == nullptr) {
        return status;
    }
    QString text;
    if (const int got = slot->control->getCtrlText(attribute, &text); got != UI_OK) {
        return got;
    }
    // There is no room even for the terminator, so nothing is written. An attribute the control
    // refuses has already been reported above.
    if (buffer == nullptr || size == 0) {
        return UI_ERR_TRUNCATED;
    }
    const QByteArray bytes = text.toUtf8();
    const std::size_t n = std::min(static_cast<std::size_t>(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
    return n < static_cast<std::size_t>(bytes.size()) ? UI_ERR_TRUNCATED : UI_OK;
}

int SetPanelAttribute(int panel, int attribute, const char* value) {
    ui::Panel* p = ui::FindPanel(panel);
    if (p == nullptr) {
        return UI_ERR_BAD_PANEL;
    }
    if (attribute != ATTR_TITLE || value == nullptr) {
        return UI_ERR_ATTRIBUTE;
    }
    const QString title = QString::fromUtf8(value);
    p->root->setWindowTitle(title);
    // The accessible name was set explicitly at load and does not follow the title by itself, so
    // both must change together.
    p->root->setAccessibleName(title);
    return UI_OK;
}

// Follows the same copying and truncation rules as the text form of GetCtrlAttribute.
int GetPanelAttribute(int panel, int attribute, char* buffer, std::size_t size) {
    ui::Panel* p = ui::FindPanel(panel);
    if (p == nullptr) {
        return UI_ERR_BAD_PANEL;
    }
    if (attribute != ATTR_TITLE) {
        return UI_ERR_ATTRIBUTE;
    }
    if (buffer == nullptr || size == 0) {
        return UI_ERR_TRUNCATED;
    }
    const QByteArray text = p->root->windowTitle().toUtf8();
    const std::size_t n = std::min(static_cast<std::size_t>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
    return n < static_cast<std::size_t>(text.size()) ? UI_ERR_TRUNCATED : UI_OK;
}

int RunUserInterface() {
    if (!ui::EngineStarted()) {
        return UI_ERR_NOT_RUNNING;
    }
    if (ui::EndedForPanelFault()) {
        return UI_ERR_PANEL_FILE;
    }
    QEventLoop loop;
    // Calls may nest, for example from a callback. The outer loop is put back afterwards, so
    // QuitUserInterface ends only the innermost loop and the next call reaches the one around it.
    QEventLoop* outer = ui::L().loop;
    ui::L().loop = &loop;
    if (ui::L().quitAfterMs >= 0) {
        // The loop is the timer's context object: if it ends earlier, its destruction cancels the
        // call, which would otherwise use a dead loop.
        QTimer::singleShot(ui::L().quitAfterMs, &loop, [&loop] { loop.exit(0); });
    }
    const int status = loop.exec();
    ui::L().loop = outer;
    return status;
}

int QuitUserInterface(int status) {
    if (ui::L().loop == nullptr) {
        return UI_ERR_NOT_RUNNING;
    }
    // exit() only asks the loop to end. The calling callback still runs to its end, and status
    // then becomes the return value of RunUserInterface.
    ui::L().loop->exit(status);
    return UI_OK;
}

namespace ui {

// A program started from a desktop menu has no terminal to show its stderr: a panel that
// cannot be loaded or shown is said in a message box as well, wherever there is a screen.
void ShowLoadFault(const QString& text) {
    if (L().popup) {
        L().popup("pinwork", text.toUtf8().constData());
        return;
    }
    // On these platforms nobody could dismiss the box, and exec() would wait forever.
    const QString platform = QGuiApplication::platformName();
    if (!EngineStarted() || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal")) {
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("pinwork"),
                    QStringLiteral("pinwork cannot use one of its panel files, and stops."),
                    QMessageBox::Ok);
    // The fault quotes the file (a value, a name): as rich text the box would act on any
    // markup it holds, an <img> read from its path among it. It is shown as the text it is.
    box.setInformativeText(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    box.exec();
}

void ShowRunningFault(const QString& title, const QString& text) {
    if (L().popup) {
        L().popup(title.toUtf8().constData(), text.toUtf8().constData());
        return;
    }
    if (!EngineStarted()) {
        return;
    }
    // One box for each kind of fault: a newer one replaces the text of a box still open.
    static QHash<QString, QPointer<QMessageBox>> open;
    // Null both for a title not seen before and for a box already closed, since WA_DeleteOnClose
    // deletes it and QPointer then clears itself. Either way a new box is made and its entry
    // overwrites the old one.
    if (QMessageBox* shown = open.value(title)) {
        shown->setText(text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Shown without waiting, so the panels go on working while the box is open.
    box->setModal(false);
    box->setTextFormat(Qt::PlainText);
    box->show();
    open.insert(title, box);
}

}  // namespace ui

int MessagePopup(const char* title, const char* message) {
    const char* t = title == nullptr ? "" : title;
    const char* m = message == nullptr ? "" : message;
    if (ui::L().popup) {
        ui::L().popup(t, m);
        return UI_OK;
    }
    if (!ui::EngineStarted()) {
        return UI_ERR_NOT_RUNNING;
    }
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(t), QString::fromUtf8(m),
                    QMessageBox::Ok);
    // Blocks the caller but keeps events flowing. When called from a panel or control callback,
    // Run is still busy, so timer ticks are dropped and other events wait until that callback
    // returns.
    box.exec();
    return UI_OK;
}
