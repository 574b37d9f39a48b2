/*
 * Takes the bounding rectangle of the taken windows and tries the space to its right, then the
 * space below it, and falls back to the screen's top right.
 */
#include "bench/ui/bench_placement.h"

#include <algorithm>

namespace bench {

QRect PlaceClear(QSize wanted, QSize least, const QList<QRect>& taken, QRect screen, int gap) {
    QRect used;
    // A window wholly on another screen intersects to a null rectangle and adds nothing.
    for (const QRect& r : taken) used = used.united(r.intersected(screen));
    const int width = std::min(wanted.width(), screen.width());
    if (used.isNull()) {
        return QRect(screen.right() + 1 - width, screen.top(), width,
                     std::min(wanted.height(), screen.height()));
    }
    // QRect::right() is the last column inside, hence the + 1: with columns 0 to 399 taken and a
    // gap of 16, rightX is 416.
    const int rightX = used.right() + 1 + gap;
    if (rightX + wanted.width() <= screen.right() + 1) {
        return QRect(rightX, screen.top(), wanted.width(),
                     std::min(wanted.height(), screen.height()));
    }
    const int belowY = used.bottom() + 1 + gap;
    const int heightLeft = screen.bottom() + 1 - belowY;
    if (heightLeft >= least.height() && width >= least.width()) {
        return QRect(screen.left(), belowY, width, std::min(wanted.height(), heightLeft));
    }
    return QRect(screen.right() + 1 - width, screen.top(), width,
                 std::min(wanted.height(), screen.height()));
}

}  // namespace bench
