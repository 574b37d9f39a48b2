// Builders of small hostile and valid panel files, and the fixture that loads one and reads
// what the loader wrote to stderr: shared by the tests of what a panel file may hold.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "fixture_panels.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace panel_check {

inline std::string Prop(const std::string& name, const std::string& value, bool stdset = true) {
    return "<property name=\"" + name + "\"" + (stdset ? "" : " stdset=\"0\"") + ">" + value +
           "</property>";
}

inline std::string Label(const std::string& props, const std::string& name = "label") {
    return "<item><widget class=\"QLabel\" name=\"" + name + "\">" + props + "</widget></item>";
}

// A panel whose top-level widget has `props`, holding `items` in its vertical layout.
inline std::string Panel(const std::string& props, const std::string& items = Label("")) {
    std::string xml = PanelXml(items);
    const std::string root = "<widget class=\"QWidget\" name=\"Fixture\">\n";
    xml.insert(xml.find(root) + root.size(), props);
    return xml;
}

inline std::string Grid(const std::string& cls, const std::string& items) {
    return "<item><layout class=\"" + cls + "\" name=\"cells\">" + items + "</layout></item>";
}

inline std::string Cell(const std::string& attrs, const std::string& name) {
    return "<item " + attrs + "><widget class=\"QLabel\" name=\"" + name + "\"/></item>";
}

// A palette with one colour role, `brush` its content.
inline std::string Palette(const std::string& brush, const std::string& role = "Window") {
    return Prop("palette", "<palette><active><colorrole role=\"" + role + "\">" + brush +
                               "</colorrole></active><inactive/><disabled/></palette>");
}

inline const std::string kRed = "<color><red>255</red><green>0</green><blue>0</blue></color>";
inline const std::string kGeometry = "<rect><x>0</x><y>0</y><width>%W</width><height>300</height></rect>";

inline std::string Geometry(const std::string& width) {
    std::string g = kGeometry;
    return Prop("geometry", g.replace(g.find("%W"), 2, width));
}

inline std::string MinWidth(int width) {
    return Prop("minimumSize", "<size><width>" + std::to_string(width) +
                                   "</width><height>0</height></size>");
}

inline std::string ManyWide(int count) {
    std::string row;
    for (int i = 0; i < count; ++i) row += Label(MinWidth(4000), "wide" + std::to_string(i));
    return "<item><layout class=\"QHBoxLayout\" name=\"row\">" + row + "</layout></item>";
}

// A panel whose top-level widget holds `depth` - 2 widgets nested one in another: with <ui>
// and the top-level widget, elements nested `depth` deep.
inline std::string Nested(int depth) {
    std::string open, close;
    for (int i = 2; i < depth; ++i) {
        open += "<widget class=\"QWidget\" name=\"n" + std::to_string(i) + "\">";
        close += "</widget>";
    }
    return "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Fixture\">" + open + close +
           "</widget></ui>";
}

// A valid panel padded with a comment to exactly `bytes` bytes.
inline std::string PanelOfSize(std::size_t bytes) {
    std::string xml = Panel("");
    const std::string open = "<!--", close = "-->";
    xml.insert(xml.find("<ui"), open + std::string(bytes - xml.size() - open.size() - close.size(), ' ') + close);
    return xml;
}

// `text` with the characters XML needs escaped.
inline std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

inline std::string Text(const std::string& text) { return Prop("text", "<string>" + Escaped(text) + "</string>"); }
inline std::string Sheet(const std::string& css) { return Prop("styleSheet", "<string>" + Escaped(css) + "</string>"); }
inline std::string TextLabel(const std::string& text) { return Label(Text(text)); }
inline std::string SheetLabel(const std::string& css) { return Label(Sheet(css)); }

inline std::string Repeat(const std::string& unit, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
}

// Rich text with `depth` elements open at once (the outermost <html> among them).
inline std::string Spans(int depth) {
    return "<html>" + Repeat("<span>", depth - 1) + "x" + Repeat("</span>", depth - 1) + "</html>";
}

inline std::string Tables(int depth) {
    return "<html>" + Repeat("<table><tr><td>", depth) + "x" + Repeat("</td></tr></table>", depth);
}

// One label of rich text with `count` elements, <html> among them.
inline std::string Elements(int count) { return "<html>" + Repeat("<b>x</b>", count - 1); }

// Labels of plain text, `total` characters in all.
inline std::string PlainText(int total) {
    std::string items;
    for (int i = 0; total > 0; ++i, total -= 10000) {
        items += Label(Text(std::string(std::min(total, 10000), 'x')), "t" + std::to_string(i));
    }
    return items;
}

// `count` attributes a0="" a1="" ...
inline std::string Attributes(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += " a" + std::to_string(i) + "=\"\"";
    return s;
}

struct Case {
    const char* label;
    std::string xml;
    const char* fault;   // a part of the stderr line; null for a file that loads
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class PanelCheck : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { ui_testing::ResetEngine(); }
    // Loads the case's file; returns the handle and the lines written to stderr.
    int Load(QStringList* lines) {
        const Case& c = GetParam();
        if (!dir_.isValid()) return 0;
        WriteFile(dir_, "Case.uir", c.xml);
        ui_testing::SetPanelSearchDirs({dir_.path().toStdString()});
        ::testing::internal::CaptureStderr();
        const int handle = LoadPanel(0, "Case.uir", 1);
        *lines = QString::fromStdString(::testing::internal::GetCapturedStderr())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return handle;
    }
    QTemporaryDir dir_;
};

using PanelRefused = PanelCheck;
using PanelAccepted = PanelCheck;

}  // namespace panel_check
