/*
 * Draws a round lamp with an optional label and keeps three views of one state in step: the stored
 * number, the button's checked flag and the accessible description. setValue derives the last two
 * from the number, while painting reads the number itself.
 */
#include "platform/ui/led_widget.h"

#include <QPainter>
#include <QRadialGradient>

namespace {
constexpr int kLamp = 16;      // lamp diameter in pixels
constexpr int kGap = 6;        // between lamp and label
}  // namespace

PwLed::PwLed(QWidget* parent) : QAbstractButton(parent), ui::UiControl(this) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QStringLiteral("off"));
}

void PwLed::setValue(int value) {
    value_ = value;
    // The number is kept as given and only its being non-zero counts here: after setValue(5),
    // value() returns 5 and the button is checked.
    const bool lit = value != 0;
    setChecked(lit);
    setAccessibleDescription(lit ? QStringLiteral("on") : QStringLiteral("off"));
    update();
}

void PwLed::setOnColor(const QColor& color) {
    onColor_ = color;
    update();
}

QSize PwLed::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int textWidth = text().isEmpty() ? 0 : kGap + fm.horizontalAdvance(text());
    // The 2 extra pixels leave one on each side of the lamp for its outline. A label 30 pixels
    // wide gives 16 + 2 + 6 + 30 = 54.
    return {kLamp + 2 + textWidth, qMax(kLamp + 2, fm.height())};
}

// An indicator: clicks and key presses never reach it.
bool PwLed::hitButton(const QPoint& /*pos*/) const { return false; }
// Empty, so that click() called from code, which does not ask hitButton, cannot flip the checked
// flag away from value_.
void PwLed::nextCheckState() {}

void PwLed::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF lamp(1, (height() - kLamp) / 2.0, kLamp, kLamp);
    const bool lit = value_ != 0;
    // darker(420) divides the HSV value by 4.2: the default green goes from 204 to about 48.
    QColor base = lit ? onColor_ : onColor_.darker(420);
    if (!isEnabled()) {
        base = palette().color(QPalette::Disabled, QPalette::Button);
    }
    QRadialGradient glow(lamp.center() - QPointF(kLamp / 5.0, kLamp / 5.0), kLamp * 0.7);
    glow.setColorAt(0, lit ? base.lighter(170) : base.lighter(130));
    glow.setColorAt(1, base);
    p.setPen(QPen(palette().color(QPalette::Shadow), 1));
    p.setBrush(glow);
    p.drawEllipse(lamp);

    if (!text().isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        const QRect label(kLamp + 2 + kGap, 0, width() - kLamp - 2 - kGap, height());
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
