/*
 * Paints a round lamp with an optional label and tells assistive technology when the light
 * changes. The setters only store state and request a repaint; paintEvent works out the picture
 * afresh from value, text, colour and enabled state.
 */
#include "platform/ui/controls/led_widget.h"

#include <QAccessible>
#include <QPainter>
#include <QRadialGradient>

namespace {
constexpr int kLamp = 16;      // lamp diameter in pixels
constexpr int kGap = 6;        // between lamp and label
}  // namespace

PwLed::PwLed(QWidget* parent) : QWidget(parent), ui::UiControl(this) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QStringLiteral("off"));
}

void PwLed::setValue(int value) {
    const bool wasLit = lit();
    // Stored before the early return: going from 1 to 2 redraws nothing, yet 2 is held and read
    // back.
    value_ = value;
    // The timer sets every indicator on every tick: only a change of light is drawn and told
    // to assistive technology.
    if (lit() == wasLit) {
        return;
    }
    setAccessibleDescription(lit() ? QStringLiteral("on") : QStringLiteral("off"));
    // The event names which state changed, not its new value, so checked is set for going dark
    // too.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void PwLed::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

void PwLed::setOnColor(const QColor& color) {
    onColor_ = color;
    update();
}

QSize PwLed::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int textWidth = text_.isEmpty() ? 0 : kGap + fm.horizontalAdvance(text_);
    // The 2 extra pixels leave one on each side of the lamp for its outline; a 40-pixel label
    // gives 18 + 6 + 40 = 64.
    return {kLamp + 2 + textWidth, qMax(kLamp + 2, fm.height())};
}

void PwLed::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF lamp(1, (height() - kLamp) / 2.0, kLamp, kLamp);
    const bool lit = value_ != 0;
    QColor base = lit ? onColor_ : onColor_.darker(420);
    // Disabled replaces the colour only; a lit lamp still gets the stronger highlight below.
    if (!isEnabled()) {
        base = palette().color(QPalette::Disabled, QPalette::Button);
    }
    QRadialGradient glow(lamp.center() - QPointF(kLamp / 5.0, kLamp / 5.0), kLamp * 0.7);
    glow.setColorAt(0, lit ? base.lighter(170) : base.lighter(130));
    glow.setColorAt(1, base);
    p.setPen(QPen(palette().color(QPalette::Shadow), 1));
    p.setBrush(glow);
    p.drawEllipse(lamp);

    if (!text_.isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        const QRect label(kLamp + 2 + kGap, 0, width() - kLamp - 2 - kGap, height());
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text_);
    }
}
