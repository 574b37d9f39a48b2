/*
 * Walks a built widget tree, turns its controlId and callback properties into the panel's list of
 * controls, and stops at the first fault. The top-level widget is handled first and apart, then
 * its descendants are bound one by one, and at the end the list is sorted and the controls are
 * told that loading is over. Names are looked up in one process-wide table, so RegisterCallbacks
 * must run before a panel that names callbacks is bound. After a failure the panel may be partly
 * filled.
 */
#include "platform/ui/panel/panel_binding.h"

#include <algorithm>
#include <map>

#include <QMetaType>
#include <QVariant>
#include <QWidget>

#include "platform/ui.h"
#include "platform/ui/panel/panel_loader.h"

namespace ui {
namespace {

// The program's callback table (RegisterCallbacks); none until it is registered.
const CallbackEntry* g_callbacks = nullptr;
std::size_t g_callbackCount = 0;

const CallbackEntry* FindCallback(const QString& name) {
    for (std::size_t i = 0; i < g_callbackCount; ++i) {
        // The comparison is exact and the first match wins, so a second entry with the same name
        // is never reached.
        if (name == QLatin1String(g_callbacks[i].name)) {
            return &g_callbacks[i];
        }
    }
    return nullptr;
}

QString Describe(const QWidget* w) {
    return QStringLiteral("\"%1\" (%2)").arg(w->objectName(),
                                             QString::fromLatin1(w->metaObject()->className()));
}

bool CallbackName(const QWidget* w, const char* property, QString* name, QString* fault) {
    const QVariant v = w->property(property);
    // The type is checked before the text because toString() would also turn the number 5 into the
    // name "5".
    if (v.metaType().id() != QMetaType::QString || v.toString().isEmpty()) {
        *fault = QStringLiteral("%1 of %2 is not a callback name").arg(QLatin1String(property),
                                                                       Describe(w));
        return false;
    }
    *name = v.toString();
    return true;
}

bool BindPanelCallback(QWidget* root, LoadedPanel* panel, QString* fault) {
    // findChildren does not return the root itself, so a control number on it would go unnoticed
    // without this test.
    if (root->property("controlId").isValid()) {
        *fault = QStringLiteral("the top-level widget %1 is the panel, not a control")
                     .arg(Describe(root));
        return false;
    }
    if (!root->property("panelCallback").isValid()) {
        return true;
    }
    QString name;
    if (!CallbackName(root, "panelCallback", &name, fault)) {
        return false;
    }
    const CallbackEntry* entry = FindCallback(name);
    // An entry's non-null pointer tells which form of callback it is. A control callback named
    // here is found, but its panel pointer is null.
    if (entry == nullptr || entry->panel == nullptr) {
        *fault = QStringLiteral("panel callback \"%1\" is not %2 of this program")
                     .arg(name, entry == nullptr ? QStringLiteral("a callback")
                                                 : QStringLiteral("a panel callback"));
        return false;
    }
    panel->callback = entry->panel;
    return true;
}

bool BindControl(QWidget* w, std::map<int, QWidget*>* seen, LoadedPanel* panel,
                 QString* fault) {
    const QVariant id = w->property("controlId");
    if (!id.isValid()) {
        // A widget without a number is plain decoration and is skipped. A callback on it could not
        // be tied to a control, hence the fault.
        if (w->property("callback").isValid()) {
            *fault = QStringLiteral("%1 names a callback but has no controlId").arg(Describe(w));
            return false;
        }
        return true;
    }
    // toInt() would also convert the string "12" or round a fraction, so the stored type must be
    // int itself.
    if (id.metaType().id() != QMetaType::Int) {
        *fault = QStringLiteral("controlId of %1 is not an integer").arg(Describe(w));
        return false;
    }
    const int number = id.toInt();
    // UiControl is a separate base beside the Qt class, so only a run-time cast leads from the
    // QWidget to it.
    auto* control = dynamic_cast<UiControl*>(w);
    if (control == nullptr) {
        *fault = QStringLiteral("%1 has controlId %2 but is no control").arg(Describe(w)).arg(number);
        return false;
    }
    // emplace keeps the first widget when the number is taken, so the message can name both.
    if (auto [it, fresh] = seen->emplace(number, w); !fresh) {
        *fault = QStringLiteral("control number %1 is given twice, to %2 and %3")
                     .arg(number).arg(Describe(it->second), Describe(w));
        return false;
    }
    if (const QString why = control->configError(); !why.isEmpty()) {
        *fault = QStringLiteral("control %1 %2: %3").arg(number).arg(Describe(w), why);
        return false;
    }
    CtrlCallbackPtr callback = nullptr;
    if (w->property("callback").isValid()) {
        QString name;
        if (!CallbackName(w, "callback", &name, fault)) {
            return false;
        }
        const CallbackEntry* entry = FindCallback(name);
        if (entry == nullptr || entry->control == nullptr) {
            *fault = QStringLiteral("callback \"%1\" of control %2 %3 is not %4 of this program")
                         .arg(name).arg(number).arg(Describe(w))
                         .arg(entry == nullptr ? QStringLiteral("a callback")
                                               : QStringLiteral("a control callback"));
            return false;
        }
        callback = entry->control;
    }
    // The control pointer is borrowed from the widget tree and is valid only as long as that tree
    // lives.
    panel->controls.push_back({number, control, callback});
    return true;
}

}  // namespace

bool BindPanel(QWidget* root, LoadedPanel* panel, QString* fault) {
    if (!BindPanelCallback(root, panel, fault)) {
        return false;
    }
    std::map<int, QWidget*> seen;
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->property("panelCallback").isValid()) {
            *fault = QStringLiteral("%1 names a panel callback but is not the top-level widget")
                         .arg(Describe(w));
            return false;
        }
        if (!BindControl(w, &seen, panel, fault)) {
            return false;
        }
    }
    std::sort(panel->controls.begin(), panel->controls.end(),
              [](const LoadedControl& a, const LoadedControl& b) { return a.id < b.id; });
    // A loop of its own, so that no control finishes loading in a panel that a later widget causes
    // to be refused.
    for (const LoadedControl& c : panel->controls) {
        c.control->finishLoad();
    }
    return true;
}

}  // namespace ui

void RegisterCallbacks(const CallbackEntry* table, std::size_t count) {
    // A null table or a zero count both leave the registry empty, so the search never reads
    // through a null pointer. The table is not copied and must outlive its use.
    ui::g_callbacks = count == 0 ? nullptr : table;
    ui::g_callbackCount = table == nullptr ? 0 : count;
}
