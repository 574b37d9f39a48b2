// The bench panel: a window that shows the simulated hardware live and lets the user set its
// inputs (status pins, the ADC's input, faults). Closing it hides it; the program goes on.
#pragma once

class QWidget;

namespace bench {
class Board;

// Builds the bench window for `board` (hidden; the caller shows it). It refreshes itself
// from the board while shown.
QWidget* CreateBenchPanel(Board& board);
}  // namespace bench
