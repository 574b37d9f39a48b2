#include "platform/bus/ui/bus_chart_widget.h"

#include <algorithm>

#include <QPainter>
#include <QLineF>
#include <vector>

namespace {

const QColor kAdcColor(30, 100, 220);
const QColor kDacColor(230, 120, 0);
const QColor kTimeoutColor(210, 40, 30);

}  // namespace

BusChartWidget::BusChartWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);  // reachable with Tab, so a screen reader reads its values
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumHeight(160);
}

void BusChartWidget::SetContent(const std::deque<BusSample>* samples, BusClock::time_point now,
                                std::chrono::seconds span) {
    samples_ = samples;
    now_ = now;
    span_ = span;
    update();
}

QRectF BusChartWidget::Plot() const {
    return QRectF(56, 24, width() - 56 - 16, height() - 24 - 30);
}

void BusChartWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = Plot();
    DrawGrid(p, plot);
    if (samples_ != nullptr) {
        p.setClipRect(plot.adjusted(-1, -3, 1, 3));
        DrawSeries(p, plot, BusConverter::kDac, kDacColor);
        DrawSeries(p, plot, BusConverter::kAdc, kAdcColor);
        p.setClipping(false);
    }
    // Legend.
    p.setPen(kAdcColor);
    p.drawText(QPointF(plot.left(), 16), tr("ADC volts"));
    p.setPen(kDacColor);
    p.drawText(QPointF(plot.left() + 90, 16), tr("DAC volts"));
    p.setPen(kTimeoutColor);
    p.drawText(QPointF(plot.left() + 180, 16), tr("| ADC time-out"));
}

void BusChartWidget::DrawGrid(QPainter& p, const QRectF& plot) const {
    const QColor grid = palette().color(QPalette::Midlight);
    const QColor text = palette().color(QPalette::Text);
    for (int i = 0; i <= 5; ++i) {
        const double volts = kBusFullScaleVolts * i / 5;
        const double y = plot.bottom() - plot.height() * i / 5;
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(text);
        p.drawText(QRectF(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 V").arg(volts, 0, 'f', 1));
    }
    const double seconds = static_cast<double>(span_.count());
    for (int i = 0; i <= 6; ++i) {
        const double x = plot.left() + plot.width() * i / 6;
        p.setPen(grid);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(text);
        const double ago = seconds * (6 - i) / 6;
        p.drawText(QRectF(x - 40, plot.bottom() + 4, 80, 20), Qt::AlignHCenter | Qt::AlignTop,
                   i == 6 ? tr("now") : QStringLiteral("-%1 s").arg(ago, 0, 'g', 3));
    }
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
}

void BusChartWidget::DrawSeries(QPainter& p, const QRectF& plot, BusConverter converter,
                                const QColor& color) const {
    const ChartSeries series = ChartSeriesOf(*samples_, converter, now_, span_, plot);
    p.setPen(QPen(kTimeoutColor, 2));
    for (double x : series.timeouts) {
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() - 10));
    }
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(series.lines.data(), static_cast<int>(series.lines.size()));
}

// Many samples fall on one pixel column when the span is long: each column becomes its
// lowest-to-highest value and a line from the last value of the column before, which looks
// the same as a line through every sample and costs two short lines per column. (Separate
// lines: the raster engine strokes one long, self-overlapping polyline far more slowly.)
ChartSeries ChartSeriesOf(const std::deque<BusSample>& samples, BusConverter converter,
                          BusClock::time_point now, std::chrono::seconds span, const QRectF& plot) {
    const double seconds = static_cast<double>(span.count());
    ChartSeries out;
    bool started = false;  // a column is open
    bool joined = false;   // it was joined to the one before
    int column = 0;
    double low = 0, high = 0, last = 0, lastX = 0;
    // Ends the open column; a reading with no line into or out of it is drawn as a dot.
    auto flush = [&](bool continued) {
        if (high != low || (!joined && !continued)) {
            out.lines.emplace_back(column + 0.5, low, column + 0.5, high);
        }
    };
    for (const BusSample& s : samples) {
        const double ago = std::chrono::duration<double>(now - s.time).count();
        if (ago > seconds || ago < 0 || s.frame.converter != converter) continue;
        const double x = plot.right() - plot.width() * ago / seconds;
        if (s.frame.outcome == FrameOutcome::kTimeout) {
            out.timeouts.push_back(x);
            if (started) flush(false);
            started = false;  // no line through a reading that never came
            continue;
        }
        const double y = plot.bottom() - plot.height() * s.frame.Volts() / kBusFullScaleVolts;
        const int col = static_cast<int>(x);
        if (started && col == column) {
            low = std::min(low, y);
            high = std::max(high, y);
            last = y;
            lastX = x;
            continue;
        }
        if (started) {
            flush(true);
            out.lines.emplace_back(QPointF(lastX, last), QPointF(x, y));
        }
        joined = started;
        started = true;
        column = col;
        low = high = last = y;
        lastX = x;
    }
    if (started) flush(false);
    return out;
}
