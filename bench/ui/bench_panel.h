// The bench panel: a window that shows the simulated hardware live and lets the user set its
// inputs (status pins, the ADC's input, faults). Closing it hides it; the program goes on.
#pragma once

class QWidget;

namespace bench {
class Board;

// Builds the bench window for `board` (hidden; the caller shows it). It refreshes itself
// from the board while shown.
QWidget* CreateBenchPanel(Board& board);

// Brings a bench window made by CreateBenchPanel up to date with its board at once (its
// timer does the same about 20 times a second while it is shown).
void RefreshBenchPanel(QWidget* panel);
}  // namespace bench
