// The part of Qt Designer's XML that panel files may use, checked before the form builder sees
// a file. The form builder trusts its input: it follows elements it expects without looking
// (a brush with no colour), reads images from any path, and sizes layouts and text by any
// number it is given. The check accepts only the elements and attributes the panel engine
// needs, with each one's required children, and bounds every number that sizes memory or work.
#pragma once

#include <QByteArray>
#include <QString>

namespace ui {

// Limits of a panel file.
inline constexpr int kMaxPanelPixels = 4096;       // any one width, height, margin or spacing
inline constexpr int kMaxLayoutCells = 256;        // rows or columns of one layout
inline constexpr int kMaxPanelObjects = 1000;      // widgets, layouts and spacers in a file
inline constexpr int kMaxPanelElements = 100000;   // XML elements in a file
inline constexpr int kMaxPanelText = 10000;        // characters of one text
inline constexpr int kMaxPanelDepth = 100;         // nesting of elements
inline constexpr int kMaxFontPoints = 200;

// True when `bytes` is a panel file the form builder can be given. False with the reason (and
// its line) in `fault`.
bool CheckPanelXml(const QByteArray& bytes, QString* fault);

}  // namespace ui
