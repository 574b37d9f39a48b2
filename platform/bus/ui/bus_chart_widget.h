// The bus view's chart: the decoded ADC and DAC volts against wall-clock time, the newest at
// the right, over a span the user sets. An ADC time-out is marked at the foot of the chart.
#pragma once

#include <chrono>
#include <deque>

#include <QLineF>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "platform/bus/bus_timeline.h"

// What one converter's curve is drawn from: the lines of its readings within `span` before
// `now` in `plot`, and the x of each time-out (no line joins the readings on either side).
struct ChartSeries {
    std::vector<QLineF> lines;
    std::vector<double> timeouts;
};
ChartSeries ChartSeriesOf(const std::deque<BusSample>& samples, BusConverter converter,
                          BusClock::time_point now, std::chrono::seconds span, const QRectF& plot);

class BusChartWidget : public QWidget {
public:
    explicit BusChartWidget(QWidget* parent = nullptr);

    // Shows the samples of the `span` up to `now` (the samples outlive this widget).
    void SetContent(const std::deque<BusSample>* samples, BusClock::time_point now,
                    std::chrono::seconds span);
    QSize sizeHint() const override { return {900, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF Plot() const;
    void DrawGrid(class QPainter& p, const QRectF& plot) const;
    void DrawSeries(class QPainter& p, const QRectF& plot, BusConverter converter,
                    const QColor& color) const;

    const std::deque<BusSample>* samples_ = nullptr;
    BusClock::time_point now_;
    std::chrono::seconds span_{60};
};
