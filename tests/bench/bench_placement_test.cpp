// Where the bench window goes: clear of the program's panels on screens from 1024x768 up.
#include <gtest/gtest.h>
#include <QList>
#include <QRect>

#include "bench/ui/bench_placement.h"

namespace {

// The panels as they open at the top left, with a window manager's frame (title bar 30,
// borders 2): the operator panel 640x460 and the selection panel 360x250.
const QRect kOperator(0, 0, 644, 492);
const QRect kSelection(0, 0, 364, 282);
// The bench panel's wanted size with its frame, and the least it can do with.
const QSize kBench(697, 409);
const QSize kLeast(320, 160);
constexpr int kGap = 16;

TEST(BenchPlacement, ClearOfTheProgramsPanelsOnEveryCommonScreen) {
    const struct {
        const char* name;
        QRect screen;    // available geometry (a panel bar takes some)
        QList<QRect> panels;
        bool beside;     // right of the panels (else below them)
        bool fullHeight;
    } cases[] = {
        {"1024x768, operator", QRect(0, 0, 1024, 740), {kOperator}, false, false},
        {"1024x768, selection", QRect(0, 0, 1024, 740), {kSelection}, false, true},
        {"1280x1024, operator", QRect(0, 0, 1280, 996), {kOperator}, false, true},
        {"1366x768, operator", QRect(0, 0, 1366, 740), {kOperator}, true, true},
        {"1920x1080, both", QRect(0, 27, 1920, 1053), {kOperator, kSelection}, true, true},
        {"2560x1440 right of a panel bar", QRect(64, 0, 2496, 1440),
         {kOperator.translated(64, 0)}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect place = bench::PlaceClear(kBench, kLeast, c.panels, c.screen, kGap);
        EXPECT_TRUE(c.screen.contains(place)) << place.x() << "," << place.y();
        for (const QRect& panel : c.panels) EXPECT_FALSE(place.intersects(panel));
        EXPECT_EQ(place.left() > c.panels[0].right(), c.beside);
        EXPECT_EQ(place.height() == kBench.height(), c.fullHeight) << place.height();
        EXPECT_GE(place.height(), kLeast.height());
        EXPECT_EQ(place.width(), kBench.width());
    }
}

TEST(BenchPlacement, NoPanelYetTakesTheTopRight) {
    const QRect screen(0, 0, 1024, 740);
    const QRect place = bench::PlaceClear(kBench, kLeast, {}, screen, kGap);
    EXPECT_EQ(place, QRect(1024 - kBench.width(), 0, kBench.width(), kBench.height()));
}

TEST(BenchPlacement, AScreenTooSmallForBothKeepsTheBenchOnIt) {
    // 800x600: neither beside nor below leaves room; the bench stays on the screen.
    const QRect screen(0, 0, 800, 572);
    const QRect place = bench::PlaceClear(kBench, kLeast, {kOperator}, screen, kGap);
    EXPECT_TRUE(screen.contains(place));
    EXPECT_EQ(place.topRight(), screen.topRight());
}

}  // namespace
