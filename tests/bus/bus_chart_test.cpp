// The chart's curve: one column per pixel however many readings fall in it, no line across
// a time-out, nothing outside the span.
#include <gtest/gtest.h>

#include "platform/bus/ui/bus_chart_widget.h"

namespace {

using namespace std::chrono_literals;

const QRectF kPlot(0, 0, 100, 250);  // 1 px per 0.6 s over 60 s; 100 px per volt
const BusClock::time_point kNow = BusClock::now();

BusSample Reading(std::chrono::milliseconds ago, int code,
                  FrameOutcome outcome = FrameOutcome::kWord) {
    BusSample s;
    s.time = kNow - ago;
    s.frame.converter = BusConverter::kAdc;
    s.frame.outcome = outcome;
    s.frame.code = code;
    return s;
}

double Y(int code) {
    return kPlot.bottom() - kPlot.height() * (2.5 * code / 4096.0) / 2.5;
}

TEST(BusChart, ReadingsInOnePixelColumnMakeOneLineFromLowestToHighest) {
    std::deque<BusSample> samples;
    for (int i = 0; i < 50; ++i)
        samples.push_back(Reading(30000ms - i * 10ms, 1000 + (i * 37) % 2000));
    const ChartSeries s = ChartSeriesOf(samples, BusConverter::kAdc, kNow, 60s, kPlot);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(s.lines[0].x1(), s.lines[0].x2());
    int lowest = 4096, highest = -1;
    for (const BusSample& r : samples) {
        lowest = std::min(lowest, r.frame.code);
        highest = std::max(highest, r.frame.code);
    }
    EXPECT_DOUBLE_EQ(std::min(s.lines[0].y1(), s.lines[0].y2()), Y(highest));
    EXPECT_DOUBLE_EQ(std::max(s.lines[0].y1(), s.lines[0].y2()), Y(lowest));
}

TEST(BusChart, ATimeoutBreaksTheCurveAndOldReadingsAreLeftOut) {
    const std::deque<BusSample> samples = {
        Reading(70000ms, 4000),  // older than the span
        Reading(30000ms, 1000), Reading(20000ms, 2000), Reading(10000ms, 0, FrameOutcome::kTimeout),
        Reading(5000ms, 3000),  // alone between a time-out and the end
    };
    const ChartSeries s = ChartSeriesOf(samples, BusConverter::kAdc, kNow, 60s, kPlot);
    ASSERT_EQ(s.timeouts.size(), 1u);
    EXPECT_NEAR(s.timeouts[0], 100 - 100 * 10.0 / 60, 1e-9);
    ASSERT_EQ(s.lines.size(), 2u);
    // 30 s ago to 20 s ago, joined.
    EXPECT_NEAR(s.lines[0].x1(), 50, 1e-9);
    EXPECT_DOUBLE_EQ(s.lines[0].y1(), Y(1000));
    EXPECT_DOUBLE_EQ(s.lines[0].y2(), Y(2000));
    // The last reading stands alone: a dot, not joined across the time-out.
    EXPECT_EQ(s.lines[1].p1(), s.lines[1].p2());
    EXPECT_DOUBLE_EQ(s.lines[1].y1(), Y(3000));
    for (const QLineF& l : s.lines) EXPECT_GE(std::min(l.x1(), l.x2()), 0.0);
    // The other converter has none of these.
    EXPECT_TRUE(ChartSeriesOf(samples, BusConverter::kDac, kNow, 60s, kPlot).lines.empty());
}

}  // namespace
