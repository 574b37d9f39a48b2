/*
 * Keeps the waveform's view state: which range is shown, at what scale and from which scroll
 * position. The scroll bar's value is the number of accesses hidden to the left of the plot, and
 * together with pxPerAccess_ it determines Visible() and X(), which the drawing relies on.
 * Whatever changes the range, the scale or the width must therefore call UpdateScrollBar() before
 * it sets a scroll value. While fitted_ is set, the scale is recomputed from the range and the
 * width; zooming in clears it and Fit() sets it again.
 */
#include "platform/bus/ui/bus_wave_widget.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/bus/ui/bus_wave_layout.h"

using bus_wave::kLabelWidth;
using bus_wave::kMargin;
using bus_wave::kRowCount;
using bus_wave::kWordRowHeight;
using bus_wave::RowTop;

BusWaveWidget::BusWaveWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    // Lets the widget take focus by click, Tab or wheel; keyPressEvent() gets its keys only with
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Waveform scroll position"));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

QSize BusWaveWidget::sizeHint() const {
    return {900, RowTop(kRowCount) + 2 * kWordRowHeight + kMargin +
                     horizontalScrollBar()->sizeHint().height() + 2 * frameWidth()};
}

void BusWaveWidget::SetContent(const BusTimeline* timeline, BusRange range) {
    // Must be read before range_ and the bar's limits change, since afterwards the old value would
    // no longer sit at the maximum. An empty old range does not count as following.
    const bool follow = range_.end > range_.begin &&
                        horizontalScrollBar()->value() >= horizontalScrollBar()->maximum();
    timeline_ = timeline;
    range_ = range;
    if (fitted_) pxPerAccess_ = FitScale();
    UpdateScrollBar();
    if (follow) horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    viewport()->update();
}

double BusWaveWidget::PlotWidth() const {
    return std::max(10, viewport()->width() - kLabelWidth - kMargin);
}

double BusWaveWidget::FitScale() const {
    // Treats an empty range as one access, which avoids a division by zero.
    return PlotWidth() / static_cast<double>(std::max<std::uint64_t>(range_.size(), 1));
}

void BusWaveWidget::Fit() {
    fitted_ = true;
    pxPerAccess_ = FitScale();
    UpdateScrollBar();
    viewport()->update();
}

void BusWaveWidget::Zoom(double factor, double anchor) {
    const BusRange before = Visible();
    // The access under the anchor stays in place. With 1000 accesses on 800 px, doubling about the
    // middle has its pivot at 500; 500 accesses then fit, so the scroll value becomes 500 - 250 =
    // 250.
    const double pivot = before.begin + anchor * static_cast<double>(before.size());
    const double scale = std::clamp(pxPerAccess_ * factor, FitScale(), 64.0);
    if (scale == pxPerAccess_) return;
    pxPerAccess_ = scale;
    fitted_ = scale <= FitScale();
    // The new limits must be set first, as setValue() cuts its argument to the limits in force.
    UpdateScrollBar();
    const double shown = PlotWidth() / pxPerAccess_;
    horizontalScrollBar()->setValue(
        static_cast<int>(std::lround(pivot - anchor * shown - static_cast<double>(range_.begin))));
    viewport()->update();
}

void BusWaveWidget::UpdateScrollBar() {
    const double shown = PlotWidth() / pxPerAccess_;
    const double hidden = static_cast<double>(range_.size()) - shown;
    QScrollBar* bar = horizontalScrollBar();
    // Half an access or less of overhang is ignored, so rounding in a fitted scale does not make
    // the bar scrollable.
    bar->setRange(0, hidden > 0.5 ? static_cast<int>(std::ceil(hidden)) : 0);
    bar->setPageStep(std::max(1, static_cast<int>(shown)));
    bar->setSingleStep(std::max(1, static_cast<int>(shown / 10)));
}

BusRange BusWaveWidget::Visible() const {
    const std::uint64_t first =
        range_.begin + static_cast<std::uint64_t>(horizontalScrollBar()->value());
    // Rounded up so that a partly visible last access is included; both ends are then cut to the
    // range.
    const auto count = static_cast<std::uint64_t>(std::ceil(PlotWidth() / pxPerAccess_));
    return BusRange{std::min(first, range_.end), std::min(first + count, range_.end)};
}

double BusWaveWidget::X(std::uint64_t seq) const {
    const double first = static_cast<double>(range_.begin) + horizontalScrollBar()->value();
    return kLabelWidth + (static_cast<double>(seq) - first) * pxPerAccess_;
}

void BusWaveWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (fitted_) pxPerAccess_ = FitScale();
    UpdateScrollBar();
}

void BusWaveWidget::scrollContentsBy(int, int) {
    // Repaints everything instead of shifting pixels, because the label column must stay where it
    // is.
    viewport()->update();
}

void BusWaveWidget::wheelEvent(QWheelEvent* event) {
    // A standard wheel notch is 120 units; a smaller movement counts as zero steps and is left
    // unaccepted.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    if (event->modifiers() & Qt::ControlModifier) {
        // Zooms about the pointer; over the label column the anchor becomes 0, the left edge of
        // the plot.
        const double anchor =
            std::clamp((event->position().x() - kLabelWidth) / PlotWidth(), 0.0, 1.0);
        Zoom(std::pow(2.0, steps), anchor);
    } else {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - steps * bar->singleStep());
    }
    event->accept();
}

void BusWaveWidget::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomIn(); break;
    case Qt::Key_Minus: ZoomOut(); break;
    case Qt::Key_0: Fit(); break;
    case Qt::Key_Left: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    // Returns early so that a key not handled here keeps the accept state the base class gives it.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}
