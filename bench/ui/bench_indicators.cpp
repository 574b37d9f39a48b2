// The bench panel's indicators: the pin lamp drawn with its level, the readout labels, and the
// accessible interfaces of both (a lamp is a read-only indicator, a readout a read-only text).
#include "bench/ui/bench_indicators.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace bench {

// The widget is sized once for the word "high", so a change of level moves nothing around it: 16
// for the dot, 6 for the gap, the text and 2 to spare.
Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    const QFontMetrics fm = fontMetrics();
    setFixedSize(kDot + kGap + fm.horizontalAdvance(QStringLiteral("high")) + 2,
                 std::max(kDot, fm.height()));
}

void Lamp::SetLevel(bool high) {
    // high_ starts as false, so a first SetLevel(false) would look like no change; the missing
    // "level" property lets that call through to set the property and the description. Later
    // repeats of a level raise no events.
    if (high == high_ && property("level").isValid()) return;
    high_ = high;
    setProperty("level", high);
    setAccessibleDescription(LevelText());
    QAccessible::State changed;
    // The flags of a state change event name what changed, not the new value, so checked is set
    // for a fall to low as well. The client then reads state(), so high_ must be stored before the
    // event goes out.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(high_ ? QColor(60, 220, 70) : QColor(45, 70, 50));
    const double top = (height() - kDot) / 2.0;
    painter.drawEllipse(QRectF(1.5, top + 1.5, kDot - 3.0, kDot - 3.0));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(kDot + kGap, 0, width() - kDot - kGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, LevelText());
}

namespace {

class LampAccessible : public QAccessibleWidget {
public:
    explicit LampAccessible(Lamp* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<Lamp*>(widget())->LevelText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.checkable = true;
        s.checked = static_cast<Lamp*>(widget())->high();
        return s;
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
};

// The dynamic property that Readout() sets and BenchFactory() looks for; it alone tells a readout
// from an ordinary QLabel.
constexpr const char* kReadout = "benchReadout";

// A readout label: named for what it shows with its value ("DAC output voltage: 1.2500 V"),
// its text readable as drawn, read-only.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadoutAccessible(QLabel* l) : QAccessibleWidget(l, QAccessible::StaticText) {}
    QString shown() const { return static_cast<QLabel*>(widget())->text(); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The result is a void*, so the cast must come first: with two base classes, the text
        // interface has its own address within the object.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    QString text(int start, int end) const override {
        const QString t = shown();
        // A negative or too large end means the end of the text; a start that is negative or past
        // the end gives an empty string. With "1.2500 V", (2, 4) gives "25" and (0, -1) the whole
        // text.
        if (end < 0 || end > t.size()) end = static_cast<int>(t.size());
        return start < 0 || start > end ? QString() : t.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    // Read, not edited: no caret, no selection, no character geometry.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

// Qt calls this with the object's class name, then with those of its base classes, until a factory
// returns an interface. Null passes the object on, so plain labels and other widgets keep Qt's own
// interfaces.
QAccessibleInterface* BenchFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("QLabel") && object->property(kReadout).toBool()) {
        return new ReadoutAccessible(static_cast<QLabel*>(object));
    }
    if (key != QLatin1String("QWidget")) return nullptr;  // a Lamp has no class name of its own
    auto* lamp = dynamic_cast<Lamp*>(object);
    return lamp != nullptr ? new LampAccessible(lamp) : nullptr;
}

}  // namespace

void InstallIndicatorAccessibles() {
    static const bool lampsInstalled = [] {
        QAccessible::installFactory(BenchFactory);
        return true;
    }();
    (void)lampsInstalled;
}

QLabel* Readout(const char* objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Qt keeps the interface it first makes for an object, so a mark set later could leave the
    // label with a plain one.
    label->setProperty(kReadout, true);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

void SetReadout(QLabel* label, const QString& what, const QString& value) {
    const QString before = label->text();
    // The panel calls this on each refresh; without this return a screen reader would be sent a
    // text update at every timer tick. A new label is empty, so its first non-empty value passes.
    if (before == value) return;
    label->setText(value);
    label->setAccessibleName(what + QStringLiteral(": ") + value);
    // Sent last, so that a client that asks back finds the new text and name in place. Position 0
    // with both full texts reports the whole text as replaced.
    QAccessibleTextUpdateEvent event(label, 0, before, value);
    QAccessible::updateAccessibility(&event);
}

}  // namespace bench
