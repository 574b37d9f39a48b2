#include "platform/ui/controls/switch_widget.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int kTrackW = 34;
constexpr int kTrackH = 18;
constexpr int kGap = 6;
}  // namespace

PwSwitch::PwSwitch(QWidget* parent) : QAbstractButton(parent), ui::UiControl(this) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(positionText());
    // Only the operator's own click counts as a change; setValue never emits clicked.
    connect(this, &QAbstractButton::clicked, this, [this] { operatorChanged(); });
}

void PwSwitch::setValue(int value) {
    const bool wasOn = value_ != 0;
    value_ = value;
    if ((value != 0) == wasOn && isChecked() == wasOn) {
        return;
    }
    setChecked(value != 0);
    setAccessibleDescription(positionText());
    update();
}

QString PwSwitch::positionText() const {
    const bool on = value_ != 0;
    if (!offText_.isEmpty() && !onText_.isEmpty()) {
        return on ? onText_ : offText_;
    }
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

void PwSwitch::setOffText(const QString& text) {
    offText_ = text;
    setAccessibleDescription(positionText());
    updateGeometry();
    update();
}

void PwSwitch::setOnText(const QString& text) {
    onText_ = text;
    setAccessibleDescription(positionText());
    updateGeometry();
    update();
}

// The mnemonic in the label (Alt+letter) flips the switch at once and gives it the focus, as
// a click would; the stock button waits for an animated press first.
bool PwSwitch::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut) {
        if (isEnabled()) {
            setFocus(Qt::ShortcutFocusReason);
            click();
        }
        return true;
    }
    return QAbstractButton::event(e);
}

// A click flips the switch between its two positions; a held 5 counts as on and goes to 0.
void PwSwitch::nextCheckState() { setValue(value_ != 0 ? 0 : 1); }

bool PwSwitch::operatorEntry(const ui::CtrlValue& value) {
    const bool wantOn = std::get<int>(value) != 0;
    if (!isEnabled() || wantOn == (value_ != 0)) {
        return isEnabled();
    }
    click();
    return true;
}

// Position labels are drawn bold when active: room is made for the bold width. An '&' marks
// the mnemonic letter, drawn underlined.
int PwSwitch::labelWidth(const QString& label) const {
    QFont f = font();
    f.setBold(!offText_.isEmpty());
    return QFontMetrics(f).size(Qt::TextShowMnemonic, label).width();
}

QSize PwSwitch::sizeHint() const {
    int w = kTrackW + 2;
    if (!caption().isEmpty()) {
        w += labelWidth(caption()) + 2 * kGap;
    }
    if (!offText_.isEmpty()) {
        w += labelWidth(offText_) + kGap;
    }
    if (!rightText().isEmpty()) {
        w += labelWidth(rightText()) + kGap;
    }
    return {w, qMax(kTrackH + 4, fontMetrics().height() + 4)};
}

void PwSwitch::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = value_ != 0;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;

    int x = 1;
    auto drawLabel = [&](const QString& label, bool active) {
        QFont f = font();
        f.setBold(active && !offText_.isEmpty());
        p.setFont(f);
        p.setPen(palette().color(group, QPalette::WindowText));
        const int w = labelWidth(label);
        p.drawText(QRect(x, 0, w + 2, height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, label);
        x += w + kGap;
    };
    if (!caption().isEmpty()) {
        drawLabel(caption(), false);
        x += kGap;
    }
    if (!offText_.isEmpty()) {
        drawLabel(offText_, !on);
    }

    const QRectF track(x, (height() - kTrackH) / 2.0, kTrackW, kTrackH);
    QColor fill = on ? palette().color(group, QPalette::Highlight)
                     : palette().color(group, QPalette::Mid);
    p.setPen(QPen(palette().color(group, QPalette::Dark), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, kTrackH / 2.0, kTrackH / 2.0);
    const qreal knob = kTrackH - 4;
    const qreal knobX = on ? track.right() - knob - 2 : track.left() + 2;
    p.setBrush(palette().color(group, QPalette::Base));
    p.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kTrackH / 2.0 + 2, kTrackH / 2.0 + 2);
    }
    x += kTrackW + kGap;

    if (!rightText().isEmpty()) {
        drawLabel(rightText(), on);
    }
}
