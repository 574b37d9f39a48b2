// The text a panel file may hold: rich text of text markup only, and style sheets that load
// nothing and can neither hide nor break a control. Qt would read a file for an <img>, a
// <link>, a url() or an @import, from any path the file names (a FIFO blocks in open(), a
// device is read without end), and lays out nested tables in time exponential in their depth.
// Each check is one pass over the text.
#pragma once

#include <QString>
#include <QStringView>

namespace ui {

// Limits of rich text.
inline constexpr int kMaxRichTextDepth = 16;        // elements open at once in one text
inline constexpr int kMaxRichTextTableDepth = 2;    // tables open at once (a table in a table)
inline constexpr int kMaxRichTextSpan = 4;          // a table cell's rowspan or colspan
inline constexpr int kMaxRichTextElements = 500;    // elements in all the rich text of a file
inline constexpr int kMaxRichTextCells = 32;        // table cells in all the rich text of a file
inline constexpr int kMaxPanelTextTotal = 20000;    // characters of all the strings of a file
// Limits of style sheets.
inline constexpr int kMaxStyleLength = 64;          // pixels of a width, margin or padding
inline constexpr int kMinFontPoints = 1;            // kMaxFontPoints is in panel_schema.h

struct TextFault {
    qsizetype at = -1;   // where in the text; -1: no fault
    QString what;
    explicit operator bool() const { return at >= 0; }
};

// What the rich text of a file holds so far, against the limits for a whole file.
struct RichTextCounts {
    int elements = 0;
    int cells = 0;
};

// What in `text`, taken as rich text, a panel may not hold; its elements and table cells are
// added to `*counts`, and a fault given when they pass the limits for a file.
TextFault RichTextFault(QStringView text, RichTextCounts* counts);
// What in the style sheet `css` a panel may not hold.
TextFault StyleSheetFault(QStringView css);

}  // namespace ui
