// Where the bench window goes on the screen: clear of the program's panels, which open at
// the top left of the screen.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace bench {

// The frame rectangle for a window that would like `wanted` and can do with `least` (it
// scrolls below its wanted height), clear of every rectangle in `taken`, inside `screen`:
// to the right of them when the screen is wide enough, else below them with what height is
// left. Where neither fits (a screen too small for both), at the screen's top right, as
// clear of them as it can be.
QRect PlaceClear(QSize wanted, QSize least, const QList<QRect>& taken, QRect screen, int gap);

}  // namespace bench
