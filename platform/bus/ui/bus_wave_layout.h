// The waveform's geometry (internal to bus_wave_widget): one row per line of the connector
// under the time axis, the label column at the left, two rows of converter words at the foot.
// Shared by the widget's navigation (bus_wave_widget.cpp) and its drawing (bus_wave_paint.cpp).
#pragma once

#include <iterator>

#include "port/spp_lines.h"

namespace bus_wave {

inline constexpr int kRowCount = static_cast<int>(std::size(SPP_LINES));

constexpr int kLabelWidth = 150;
constexpr int kAxisHeight = 20;
constexpr int kRowHeight = 20;
constexpr int kWordRowHeight = 26;
constexpr int kMargin = 8;

inline int RowTop(int row) {
    return kAxisHeight + row * kRowHeight;
}

}  // namespace bus_wave
