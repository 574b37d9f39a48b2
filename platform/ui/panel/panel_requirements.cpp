/*
 * Compares a built panel with what the program demands of that file and reports the first
 * difference. The range checks on numeric fields apply to every panel; the rest run only when the
 * file name has an entry in the registered table. They go from the panel's own callback and
 * opacity, through each needed control, to callbacks sitting on the wrong control. A failed check
 * writes its message through Fail and returns false, which ends the run. The table is process-wide
 * and must be registered before panels are checked.
 */
#include "platform/ui/panel/panel_requirements.h"

#include <cmath>
#include <map>

#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLocale>
#include <QMetaType>
#include <QVariant>
#include <QWidget>

#include "platform/ui/panel/panel_loader.h"

namespace ui {
namespace {

// The program's table of what it needs of its panel files (RegisterPanelNeeds); none until
// it is registered.
const PanelNeeds* g_needs = nullptr;
// Zero whenever g_needs is null, so loops bounded by this count need no null test of their own.
std::size_t g_needsCount = 0;

// A real numeric shows its number in fixed notation: beyond 10^15 a double no longer holds
// every digit the field would show, and at 10^308 the field is 309 digits wide.
constexpr double kRealLimit = 1e15;

// The least brightness (HSV value, of 255) of an LED's lit colour: dark, it is drawn at a
// quarter of that, and below half the two are hard to tell apart.
constexpr int kLeastLitValue = 128;

// The names must equal the Qt class names exactly, since Control compares them with what the
// widget's meta-object reports.
const char* ClassName(ControlClass c) {
    switch (c) {
    case CONTROL_NUMERIC: return "PwNumeric";
    case CONTROL_REAL_NUMERIC: return "PwRealNumeric";
    case CONTROL_SWITCH: return "PwSwitch";
    case CONTROL_LED: return "PwLed";
    case CONTROL_CHOOSER: return "PwChooser";
    case CONTROL_TIMER: return "PwTimer";
    case CONTROL_TEXT: return "PwText";
    }
    // Matches no widget class, so a need with a class outside the list fails instead of passing
    // unnoticed.
    return "?";
}

ControlValueType TypeOf(ValueType t) {
    switch (t) {
    case ValueType::kInt: return VALUE_INT;
    case ValueType::kUInt8: return VALUE_UINT8;
    case ValueType::kDouble: return VALUE_DOUBLE;
    case ValueType::kNone: break;
    }
    return VALUE_NONE;
}

const char* TypeName(ControlValueType t) {
    switch (t) {
    case VALUE_INT: return "int";
    case VALUE_UINT8: return "uint8";
    case VALUE_DOUBLE: return "double";
    case VALUE_NONE: break;
    }
    // Worded to fit the caller's sentence, as in "holds no value, not int".
    return "no value";
}

// The shortest text that reads back as the same double, in plain decimals where that is short.
QString Num(double v) {
    const double a = std::fabs(v);
    // Zero is tested by itself because it lies below the lower bound. 0.25 prints in plain
    // decimals, while 1e20 gets an exponent instead of 21 digits.
    const bool plain = a == 0 || (a >= 1e-6 && a < 1e16);
    return QString::number(v, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
}

// "2", "from 10 to 1000", "at least 65535", "at most 0".
QString RangeText(const PropertyNeed& p) {
    if (p.min == p.max) return Num(p.min);
    // A bound at the end of the int range, or past it, stands for an open side and is left out of
    // the text. Equal bounds have been dealt with above.
    if (p.min <= -2147483648.0) return QStringLiteral("at most %1").arg(Num(p.max));
    if (p.max >= 2147483647.0) return QStringLiteral("at least %1").arg(Num(p.min));
    return QStringLiteral("from %1 to %2").arg(Num(p.min), Num(p.max));
}

// A missing property and one that is not a string both give an empty text, which the callers take
// as no callback.
QString CallbackOf(const QWidget* w, const char* property) {
    const QVariant v = w->property(property);
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

// One run of checks over one panel. It keeps a reference to the panel and borrowed pointers to the
// root and the fault text, so it must not outlive them.
class Checker {
public:
    Checker(QWidget* root, const LoadedPanel& panel, QString* fault)
        : root_(root), panel_(panel), fault_(fault) {}

    bool Numerics() {
        for (const LoadedControl& c : panel_.controls) {
            const QWidget* w = c.control->widget();
            const QString cls = QString::fromLatin1(w->metaObject()->className());
            const bool real = cls == QLatin1String("PwRealNumeric");
            if (!real && cls != QLatin1String("PwNumeric")) continue;
            // Read as doubles through the property system, so that one loop serves both numeric
            // classes. A double holds every int exactly.
            const double value = w->property("value").toDouble();
            const double min = w->property("minimum").toDouble();
            const double max = w->property("maximum").toDouble();
            const QString which = QStringLiteral("control %1 (\"%2\", %3)")
                                      .arg(c.id).arg(w->objectName(), cls);
            // Written as a negation so that a NaN limit fails too. Whole numerics are left out
            // because an int stays far below this limit.
            if (real && !(std::fabs(min) <= kRealLimit && std::fabs(max) <= kRealLimit)) {
                return Fail(QStringLiteral("%1: range %2 to %3 reaches past the %4 a real "
                                           "numeric can show").arg(which, Num(min), Num(max),
                                                                   Num(kRealLimit)));
            }
            // Both ends belong to the range: in 1 to 10, the value 10 passes and 0 fails. This
            // covers numerics the program's table does not mention as well.
            if (!(value >= min && value <= max)) {
                return Fail(QStringLiteral("%1: value %2 is outside its range %3 to %4")
                                .arg(which, Num(value), Num(min), Num(max)));
            }
        }
        return true;
    }

    bool Panel(const PanelNeeds& needs) {
        const QString given = CallbackOf(root_, "panelCallback");
        if (needs.panelCallbackRequired && given.isEmpty()) {
            return Fail(QStringLiteral("the panel has no panel callback: it must carry %1, "
                                       "which ends the program when the panel is closed")
                            .arg(QLatin1String(needs.panelCallback)));
        }
        // Reached for optional callbacks too: leaving one out is accepted, but a name other than
        // the expected one is not, and with no expected name any callback is refused.
        if (!given.isEmpty() &&
            (needs.panelCallback == nullptr || given != QLatin1String(needs.panelCallback))) {
            return Fail(QStringLiteral("the panel carries the panel callback %1, which the "
                                       "program does not bind to this panel").arg(given));
        }
        const double opacity = root_->windowOpacity();
        if (opacity < 1) {
            return Fail(QStringLiteral("the panel is see-through (windowOpacity %1): every "
                                       "control the program needs must be seen").arg(Num(opacity)));
        }
        // The order of the table decides which fault is reported when several controls are wrong.
        for (std::size_t i = 0; i < needs.controlCount; ++i) {
            if (!Control(needs.controls[i])) return false;
        }
        // Comes last, so a needed control with a wrong callback has already been reported by
        // Control, which names the callback it must carry.
        return CallbacksInPlace(needs);
    }

private:
    // The result is false in every case, so a check can report and leave in one return statement.
    bool Fail(const QString& f) {
        *fault_ = f;
        return false;
    }

    const LoadedControl* Find(int number) const {
        for (const LoadedControl& c : panel_.controls) {
            // At most one control can match, because BindPanel refuses a number that is given
            // twice.
            if (c.id == number) return &c;
        }
        return nullptr;
    }

    bool Control(const ControlNeed& need) {
        const QString who = QStringLiteral("control %1 %2").arg(need.number)
                                .arg(QLatin1String(need.name));
        const QString widgetName = QLatin1String(need.widget);
        const LoadedControl* c = Find(need.number);
        if (c == nullptr) {
            QString hint;
            // Searching by name tells a changed number from a lost one. If control 7 is missing
            // but its widget carries 8, the message says that the widget has controlId 8.
            if (const QWidget* named = root_->findChild<QWidget*>(widgetName)) {
                const QVariant id = named->property("controlId");
                hint = id.isValid() ? QStringLiteral("; the widget \"%1\" has controlId %2")
                                          .arg(widgetName, id.toString())
                                    : QStringLiteral("; the widget \"%1\" has no controlId")
                                          .arg(widgetName);
            }
            return Fail(QStringLiteral("%1 is missing: no control has controlId %2%3")
                            .arg(who).arg(need.number).arg(hint));
        }
        QWidget* w = c->control->widget();
        // The name is a second key beside the number. It catches two controls of the same class
        // whose numbers were swapped, which the class and type checks below could let through.
        if (w->objectName() != widgetName) {
            return Fail(QStringLiteral("%1 is the widget \"%2\", not \"%3\": the control "
                                       "numbers in the file are not the program's")
                            .arg(who, w->objectName(), widgetName));
        }
        const QString at = QStringLiteral("%1 (\"%2\")").arg(who, widgetName);
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        if (cls != QLatin1String(ClassName(need.controlClass))) {
            return Fail(QStringLiteral("%1 is a %2, not a %3")
                            .arg(at, cls, QLatin1String(ClassName(need.controlClass))));
        }
        // The class does not settle this: a PwNumeric holds int or uint8 depending on its type
        // name.
        const ControlValueType type = TypeOf(c->control->valueType());
        if (type != need.valueType) {
            return Fail(QStringLiteral("%1 holds %2, not %3").arg(at, QLatin1String(TypeName(type)),
                                                                 QLatin1String(TypeName(need.valueType))));
        }
        // The name is read from the widget again because LoadedControl keeps only the function
        // pointer.
        const QString callback = CallbackOf(w, "callback");
        if (need.callback == nullptr && !callback.isEmpty()) {
            return Fail(QStringLiteral("%1 carries the callback %2; the program binds none to it")
                            .arg(at, callback));
        }
        if (need.callback != nullptr && callback != QLatin1String(need.callback)) {
            return Fail(QStringLiteral("%1 %2: it must carry the callback %3")
                            .arg(at, callback.isEmpty() ? QStringLiteral("has no callback")
                                                        : QStringLiteral("carries the callback ") + callback,
                                 QLatin1String(need.callback)));
        }
        // Evaluation stops at the first false, so a later check cannot overwrite the message of an
        // earlier one.
        return Properties(need, w, at) && Items(need, w, at) && State(need, w, at);
    }

    bool Properties(const ControlNeed& need, const QWidget* w, const QString& at) {
        for (const PropertyNeed& p : need.properties) {
            // A null name marks the end of the entries in use.
            if (p.property == nullptr) break;
            const QVariant v = w->property(p.property);
            bool ok = false;
            // A bool converts to 0 or 1, so a need with both bounds at 1 demands true. A text that
            // is not a number leaves ok false.
            const double d = v.isValid() ? v.toDouble(&ok) : 0;
            if (!ok) {
                return Fail(QStringLiteral("%1 has no property %2 that is a number")
                                .arg(at, QLatin1String(p.property)));
            }
            if (d >= p.min && d <= p.max) continue;
            // For a bool the lower bound alone gives the wanted word: with bounds 1 and 1, a false
            // property is reported as needed true.
            if (v.metaType().id() == QMetaType::Bool) {
                return Fail(QStringLiteral("%1: %2 is %3; the program needs it %4")
                                .arg(at, QLatin1String(p.property),
                                     d != 0 ? QStringLiteral("true") : QStringLiteral("false"),
                                     p.min != 0 ? QStringLiteral("true") : QStringLiteral("false")));
            }
            return Fail(QStringLiteral("%1: %2 is %3; the program needs %4")
                            .arg(at, QLatin1String(p.property), Num(d), RangeText(p)));
        }
        return true;
    }

    bool Items(const ControlNeed& need, const QWidget* w, const QString& at) {
        const auto* chooser = qobject_cast<const QComboBox*>(w);
        // A null first item means that the program sets no demand on the list.
        if (chooser == nullptr || need.items[0] == nullptr) return true;
        QStringList want;
        for (const char* item : need.items) {
            if (item == nullptr) break;
            want << QLatin1String(item);
        }
        QStringList have;
        for (int i = 0; i < chooser->count(); ++i) have << chooser->itemText(i);
        // Number, wording and order must all agree. Swapping two items would leave the same texts
        // on offer but change the value each one stands for.
        if (have == want) return true;
        return Fail(QStringLiteral("%1 offers the items [%2]; the program needs [%3], in that "
                                   "order (the value of each is its place, from 0)")
                        .arg(at, have.join(QLatin1String(", ")), want.join(QLatin1String(", "))));
    }

    bool State(const ControlNeed& need, QWidget* w, const QString& at) {
        // Skips everything below, the LED colour and the enabled state included.
        if (need.atLoad == AT_LOAD_UNSEEN) return true;
        // Walks from the control up to the root, because a holder at any level can hide, squeeze,
        // freeze or dim what is inside it. The message names the holder unless it is the control
        // itself.
        for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
            const QString area = p == w ? QString() : QStringLiteral(" by the area \"%1\" that holds it").arg(p->objectName());
            // Qt marks a new widget hidden until it is shown, so the hidden flag alone proves
            // nothing before the first display. Together with the explicit flag it means that the
            // widget was hidden on purpose. The root is exempt, as it is shown later.
            if (p != root_ && p->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                p->testAttribute(Qt::WA_WState_Hidden)) {
                return Fail(QStringLiteral("%1 is hidden%2: the program needs it seen").arg(at, area));
            }
            if (p->maximumWidth() == 0 || p->maximumHeight() == 0) {
                return Fail(QStringLiteral("%1 is given no room%2 (maximumSize %3 x %4): the "
                                           "program needs it seen")
                                .arg(at, area).arg(p->maximumWidth()).arg(p->maximumHeight()));
            }
            if (!p->updatesEnabled()) {
                return Fail(QStringLiteral("%1 is never redrawn%2 (updatesEnabled false): the "
                                           "program needs what it shows seen").arg(at, area));
            }
            // An unchecked checkable group box dims what it holds once that is polished, when
            // the panel is first shown: not yet now.
            const auto* group = qobject_cast<const QGroupBox*>(p);
            const bool unchecked = group != nullptr && group->isCheckable() && !group->isChecked();
            // The control's own disabled flag is left for the tests after the loop, where it may
            // be wanted. On a holder it would keep the control dimmed even after the program
            // enables it.
            if (p != w && (p->testAttribute(Qt::WA_ForceDisabled) || unchecked)) {
                return Fail(QStringLiteral("%1 is dimmed%2%3: the program needs it enabled when "
                                           "it enables the control")
                                .arg(at, area, unchecked ? QStringLiteral(" (unchecked)") : QString()));
            }
            // Placed after the tests so that the root's own size, redrawing and enabled state are
            // checked before the walk ends.
            if (p == root_) break;
        }
        // Asks Qt whether showing the root would show the control as well, which covers hidden
        // states that the explicit flags above do not reveal.
        if (!w->isVisibleTo(root_)) {
            return Fail(QStringLiteral("%1 is not shown with the panel: the program needs it seen")
                            .arg(at));
        }
        // An LED is drawn dark in a quarter of its lit colour: lit, it must stand out of that.
        if (need.controlClass == CONTROL_LED) {
            const QColor lit = w->property("onColor").value<QColor>();
            // The HSV value is the largest of red, green and blue: #2ecc40 has 204 and passes,
            // #007000 has 112 and fails.
            if (lit.alpha() < 255 || lit.value() < kLeastLitValue) {
                return Fail(QStringLiteral("%1: onColor %2 cannot be told lit from dark (it "
                                           "needs full alpha and an HSV value of at least %3)")
                                .arg(at, lit.name(QColor::HexArgb)).arg(kLeastLitValue));
            }
        }
        // This flag records a disabling of the widget itself, unlike isEnabled(), which also turns
        // false because of a disabled parent. An atLoad value other than the two below accepts
        // either state.
        const bool dimmed = w->testAttribute(Qt::WA_ForceDisabled);
        if (need.atLoad == AT_LOAD_ENABLED && dimmed) {
            return Fail(QStringLiteral("%1 is dimmed (enabled false): the program needs it enabled")
                            .arg(at));
        }
        if (need.atLoad == AT_LOAD_DIMMED && !dimmed) {
            return Fail(QStringLiteral("%1 is enabled: the panel opens in register mode, in which "
                                       "the program shows it dimmed (enabled false)").arg(at));
        }
        return true;
    }

    // A callback the program binds to one control is carried by no other, on either panel.
    bool CallbacksInPlace(const PanelNeeds& needs) {
        // Built from the whole table, not just this panel's entry, so that a callback belonging to
        // another panel is recognised too. A name has one owner here, the last one entered, which
        // relies on the table binding each callback to a single control.
        std::map<QString, std::pair<const PanelNeeds*, const ControlNeed*>> owners;
        for (std::size_t p = 0; p < g_needsCount; ++p) {
            const PanelNeeds& panel = g_needs[p];
            for (std::size_t i = 0; i < panel.controlCount; ++i) {
                if (panel.controls[i].callback != nullptr) {
                    owners[QLatin1String(panel.controls[i].callback)] = {&panel, &panel.controls[i]};
                }
            }
        }
        for (const LoadedControl& c : panel_.controls) {
            const QWidget* w = c.control->widget();
            const auto owner = owners.find(CallbackOf(w, "callback"));
            // Passes controls without a callback and those whose callback the table binds to no
            // control.
            if (owner == owners.end()) continue;
            const auto [panel, control] = owner->second;
            // Panels are compared by address, so `needs` must be an entry of the registered table
            // itself, as NeedsOfFile returns it, and not a copy.
            if (panel == &needs && control->number == c.id) continue;
            return Fail(QStringLiteral("control %1 (\"%2\") carries the callback %3, which the "
                                       "program binds to control %4 %5 of %6")
                            .arg(c.id).arg(w->objectName(), owner->first).arg(control->number)
                            .arg(QLatin1String(control->name), QLatin1String(panel->fileName)));
        }
        return true;
    }

    QWidget* root_;
    const LoadedPanel& panel_;
    QString* fault_;
};

}  // namespace

const PanelNeeds* NeedsOfFile(const QString& fileName) {
    // Only the last part of the path counts, so a file given with a directory is held to the same
    // needs as one found by its bare name. The comparison is case-sensitive.
    const QString name = QFileInfo(fileName).fileName();
    for (std::size_t i = 0; i < g_needsCount; ++i) {
        if (name == QLatin1String(g_needs[i].fileName)) return &g_needs[i];
    }
    // Null means a file the table does not know, for which CheckPanelNeeds applies the numeric
    // checks alone.
    return nullptr;
}

bool CheckPanelNeeds(QWidget* root, const LoadedPanel& panel, const PanelNeeds* needs,
                     QString* fault) {
    Checker check(root, panel, fault);
    // The numeric checks run first and without regard to `needs`; the null test then guards the
    // dereference.
    return check.Numerics() && (needs == nullptr || check.Panel(*needs));
}

}  // namespace ui

void RegisterPanelNeeds(const PanelNeeds* table, std::size_t count) {
    // Pointer and count are cleared together if either argument is empty. The table is not copied,
    // and NeedsOfFile hands out pointers into it, so it must stay in place as long as panels are
    // loaded.
    ui::g_needs = count == 0 ? nullptr : table;
    ui::g_needsCount = table == nullptr ? 0 : count;
}
