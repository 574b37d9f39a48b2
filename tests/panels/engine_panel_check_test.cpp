// What a panel file may hold: every construct the form builder would crash on, hang on or
// size memory by without a bound is refused before it is built, with a negative handle and
// one stderr line naming the file and the fault; the Designer constructs a panel needs load.
#include <algorithm>
#include <csignal>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QWidget>

#include "fixture_panels.h"
#include "platform/ui.h"
#include "platform/ui/panel/ui_engine.h"
#include "platform/ui/ui_testing.h"

namespace {

std::string Prop(const std::string& name, const std::string& value, bool stdset = true) {
    return "<property name=\"" + name + "\"" + (stdset ? "" : " stdset=\"0\"") + ">" + value +
           "</property>";
}

std::string Label(const std::string& props, const std::string& name = "label") {
    return "<item><widget class=\"QLabel\" name=\"" + name + "\">" + props + "</widget></item>";
}

// A panel whose top-level widget has `props`, holding `items` in its vertical layout.
std::string Panel(const std::string& props, const std::string& items = Label("")) {
    std::string xml = PanelXml(items);
    const std::string root = "<widget class=\"QWidget\" name=\"Fixture\">\n";
    xml.insert(xml.find(root) + root.size(), props);
    return xml;
}

std::string Grid(const std::string& cls, const std::string& items) {
    return "<item><layout class=\"" + cls + "\" name=\"cells\">" + items + "</layout></item>";
}

std::string Cell(const std::string& attrs, const std::string& name) {
    return "<item " + attrs + "><widget class=\"QLabel\" name=\"" + name + "\"/></item>";
}

// A palette with one colour role, `brush` its content.
std::string Palette(const std::string& brush, const std::string& role = "Window") {
    return Prop("palette", "<palette><active><colorrole role=\"" + role + "\">" + brush +
                               "</colorrole></active><inactive/><disabled/></palette>");
}

const std::string kRed = "<color><red>255</red><green>0</green><blue>0</blue></color>";
const std::string kGeometry = "<rect><x>0</x><y>0</y><width>%W</width><height>300</height></rect>";

std::string Geometry(const std::string& width) {
    std::string g = kGeometry;
    return Prop("geometry", g.replace(g.find("%W"), 2, width));
}

std::string MinWidth(int width) {
    return Prop("minimumSize", "<size><width>" + std::to_string(width) +
                                   "</width><height>0</height></size>");
}

std::string ManyWide(int count) {
    std::string row;
    for (int i = 0; i < count; ++i) row += Label(MinWidth(4000), "wide" + std::to_string(i));
    return "<item><layout class=\"QHBoxLayout\" name=\"row\">" + row + "</layout></item>";
}

// A panel whose top-level widget holds `depth` - 2 widgets nested one in another: with <ui>
// and the top-level widget, elements nested `depth` deep.
std::string Nested(int depth) {
    std::string open, close;
    for (int i = 2; i < depth; ++i) {
        open += "<widget class=\"QWidget\" name=\"n" + std::to_string(i) + "\">";
        close += "</widget>";
    }
    return "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Fixture\">" + open + close +
           "</widget></ui>";
}

// A valid panel padded with a comment to exactly `bytes` bytes.
std::string PanelOfSize(std::size_t bytes) {
    std::string xml = Panel("");
    const std::string open = "<!--", close = "-->";
    xml.insert(xml.find("<ui"), open + std::string(bytes - xml.size() - open.size() - close.size(), ' ') + close);
    return xml;
}

// `text` with the characters XML needs escaped.
std::string Escaped(const std::string& text) {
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

std::string Text(const std::string& text) { return Prop("text", "<string>" + Escaped(text) + "</string>"); }
std::string Sheet(const std::string& css) { return Prop("styleSheet", "<string>" + Escaped(css) + "</string>"); }
std::string TextLabel(const std::string& text) { return Label(Text(text)); }
std::string SheetLabel(const std::string& css) { return Label(Sheet(css)); }

std::string Repeat(const std::string& unit, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
}

// Rich text with `depth` elements open at once (the outermost <html> among them).
std::string Spans(int depth) {
    return "<html>" + Repeat("<span>", depth - 1) + "x" + Repeat("</span>", depth - 1) + "</html>";
}

std::string Tables(int depth) {
    return "<html>" + Repeat("<table><tr><td>", depth) + "x" + Repeat("</td></tr></table>", depth);
}

// One label of rich text with `count` elements, <html> among them.
std::string Elements(int count) { return "<html>" + Repeat("<b>x</b>", count - 1); }

// Labels of plain text, `total` characters in all.
std::string PlainText(int total) {
    std::string items;
    for (int i = 0; total > 0; ++i, total -= 10000) {
        items += Label(Text(std::string(std::min(total, 10000), 'x')), "t" + std::to_string(i));
    }
    return items;
}

// `count` attributes a0="" a1="" ...
std::string Attributes(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += " a" + std::to_string(i) + "=\"\"";
    return s;
}

struct Case {
    const char* label;
    std::string xml;
    const char* fault;   // a part of the stderr line; null for a file that loads
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

const Case kRefused[] = {
    // Elements the form builder follows without looking.
    {"BrushWithoutColor", Panel(Palette("<brush brushstyle=\"SolidPattern\"/>")),
     "<brush> of style SolidPattern without <color>"},
    {"ColorRoleWithoutBrush", Panel(Palette("")), "<colorrole> without <brush>"},
    {"GradientBrushWithoutGradient", Panel(Palette("<brush brushstyle=\"LinearGradientPattern\"/>")),
     "without <gradient>"},
    {"GradientStopWithoutColor",
     Panel(Palette("<brush brushstyle=\"LinearGradientPattern\"><gradient type=\"LinearGradient\">"
                   "<gradientstop position=\"0\"/></gradient></brush>")),
     "<gradientstop> without <color>"},
    // A name Qt does not know becomes -1, and a brush of unknown style is read as a solid one.
    {"UnknownBrushStyle",
     Panel(Palette("<brush brushstyle=\"OddGradientPattern\"><gradient type=\"LinearGradient\">"
                   "</gradient></brush>")),
     "attribute brushstyle of <brush> is \"OddGradientPattern\""},
    {"UnknownColorRole",
     Panel(Palette("<brush brushstyle=\"SolidPattern\">" + kRed + "</brush>", "Nowhere")),
     "attribute role of <colorrole> is \"Nowhere\""},
    {"UnknownGradientType",
     Panel(Palette("<brush brushstyle=\"LinearGradientPattern\"><gradient type=\"Odd\">"
                   "</gradient></brush>")),
     "attribute type of <gradient> is \"Odd\", not one of LinearGradient, RadialGradient"},
    {"UrlWithoutString", Panel(Prop("link", "<url/>", false)), "<url> without <string>"},
    {"UnknownLayoutOnChildWidget",
     Panel("", "<item><widget class=\"QWidget\" name=\"inner\">"
               "<layout class=\"QNoSuchLayout\" name=\"odd\"/></widget></item>"),
     "layout \"odd\" of class QNoSuchLayout cannot be built"},
    // Numbers that size memory or work.
    {"HugePanelWidth", Panel(Geometry("2147483647")), "<width> \"2147483647\" is not a whole number"},
    {"NegativePanelWidth", Panel(Geometry("-5")), "<width> \"-5\""},
    {"HugeGridRow", Panel("", Grid("QGridLayout", Cell("row=\"1000000000\" column=\"0\"", "a"))),
     "attribute row of <item> is \"1000000000\""},
    {"HugeGridColumn", Panel("", Grid("QGridLayout", Cell("row=\"0\" column=\"1000000000\"", "a"))),
     "attribute column of <item>"},
    {"HugeGridRowSpan",
     Panel("", Grid("QGridLayout", Cell("row=\"0\" column=\"0\" rowspan=\"1000000000\"", "a"))),
     "attribute rowspan of <item>"},
    {"SpanPastTheLastRow",
     Panel("", Grid("QGridLayout", Cell("row=\"200\" column=\"0\" rowspan=\"100\"", "a"))),
     "reaches past the 256 rows and columns"},
    {"HugeFormRow", Panel("", Grid("QFormLayout", Cell("row=\"1000000000\" column=\"0\"", "a"))),
     "attribute row of <item>"},
    {"LongStretchList",
     Panel("", "<item><layout class=\"QGridLayout\" name=\"g\" rowstretch=\"" +
                   [] { std::string s = "0"; for (int i = 0; i < 1000; ++i) s += ",1"; return s; }() +
                   "\"/></item>"),
     "rowstretch of <layout> has 1001 entries"},
    {"HugeDecimals",
     Panel("", "<item><widget class=\"PwRealNumeric\" name=\"r\">" +
                   Prop("decimals", "<number>1000000000</number>") + "</widget></item>"),
     "property \"decimals\": <number> \"1000000000\" is not a whole number from 0 to 12"},
    {"HugeDigits",
     Panel("", "<item><widget class=\"PwNumeric\" name=\"n\">" +
                   Prop("digits", "<number>1000000000</number>", false) + "</widget></item>"),
     "property \"digits\": <number> \"1000000000\" is not a whole number from 0 to 32"},
    {"BaseOne",
     Panel("", "<item><widget class=\"PwNumeric\" name=\"n\">" +
                   Prop("displayIntegerBase", "<number>1</number>") + "</widget></item>"),
     "property \"displayIntegerBase\""},
    // A bounded property given another type would be converted to an int unchecked.
    {"BaseAsBool",
     Panel("", "<item><widget class=\"PwNumeric\" name=\"n\">" +
                   Prop("displayIntegerBase", "<bool>true</bool>") + "</widget></item>"),
     "property \"displayIntegerBase\" takes a <number>, not <bool>"},
    {"DecimalsAsText",
     Panel("", "<item><widget class=\"PwRealNumeric\" name=\"r\">" +
                   Prop("decimals", "<string>1000000000</string>") + "</widget></item>"),
     "property \"decimals\" takes a <number>, not <string>"},
    {"HugeFont", Panel("", Label(Prop("font", "<font><pointsize>100000</pointsize></font>"))),
     "<pointsize> \"100000\" is not a whole number from 1 to 200"},
    {"HugeMargin",
     Panel("", "<item><layout class=\"QVBoxLayout\" name=\"m\">" +
                   Prop("leftMargin", "<number>2000000000</number>") + "</layout></item>"),
     "property \"leftMargin\""},
    {"NumberNotAnInteger", Panel("", Label(Prop("indent", "<number>12abc</number>"))),
     "<number> \"12abc\""},
    {"TooManyWidgets",
     Panel("", [] { std::string s; for (int i = 0; i < 999; ++i) s += Label("", "l" + std::to_string(i)); return s; }()),
     "more than 1000 widgets, layouts and spacers"},
    {"TooManyElements",
     Panel("", "<item><widget class=\"QWidget\" name=\"z\">" +
                   [] { std::string s; for (int i = 0; i < 100000; ++i) s += "<zorder>z</zorder>"; return s; }() +
                   "</widget></item>"),
     "more than 100000 elements"},
    // Two items in one cell.
    {"TwoItemsInOneFormCell",
     Panel("", Grid("QFormLayout", Cell("row=\"0\" column=\"0\"", "a") +
                                       Cell("row=\"0\" column=\"0\"", "b"))),
     "two items in the cell at row 0, column 0 of layout \"cells\""},
    {"TwoItemsInOneGridCell",
     Panel("", Grid("QGridLayout", Cell("row=\"1\" column=\"2\"", "a") +
                                       Cell("row=\"0\" column=\"1\" rowspan=\"2\" colspan=\"2\"", "b"))),
     "two items in the cell at row 1, column 2"},
    // Outside what a panel holds.
    {"ImageFromAPath", Panel("", Label(Prop("pixmap", "<pixmap>/dev/zero</pixmap>"))),
     "<property> cannot hold <pixmap>"},
    {"TextureBrush", Panel(Palette("<brush brushstyle=\"TexturePattern\"/>")), "TexturePattern"},
    {"Connections",
     "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"Fixture\"/><connections><connection/>"
     "</connections></ui>",
     "<connections> cannot hold <connection>"},
    {"UnknownAttribute", Panel("", "<item><widget class=\"QLabel\" name=\"a\" colour=\"red\"/></item>"),
     "<widget> has no attribute \"colour\""},
    {"DocumentType", "<!DOCTYPE ui [<!ENTITY x \"y\">]><ui><widget class=\"QWidget\"/></ui>",
     "document type declaration"},
    {"TextInALayout", Panel("", "hello"), "text inside <layout>"},
    {"TwoValues", Panel(Prop("enabled", "<bool>true</bool><bool>false</bool>")),
     "<property> holds more than one"},
    {"BoolNeitherTrueNorFalse", Panel(Prop("enabled", "<bool>yes</bool>")),
     "\"yes\" is neither true nor false"},
    {"NoWidget", "<ui version=\"4.0\"><class>x</class></ui>", "no <widget>"},
    {"LongText", Panel("", Label(Prop("text", "<string>" + std::string(20000, 'x') + "</string>"))),
     "<string> holds more than 10000 characters"},
    // The limits, one past each.
    {"FileOneByteOverFourMiB", PanelOfSize((4u << 20) + 1), "more than the 4194304 a panel file may have"},
    {"NestedOneDeeperThan100", Nested(101), "elements nested deeper than 100"},
    {"GridRow256", Panel("", Grid("QGridLayout", Cell("row=\"256\" column=\"0\"", "a"))),
     "attribute row of <item> is \"256\", not a number from 0 to 255"},
    {"GridColumn256", Panel("", Grid("QGridLayout", Cell("row=\"0\" column=\"256\"", "a"))),
     "attribute column of <item> is \"256\", not a number from 0 to 255"},
    {"GridSpanToRow257", Panel("", Grid("QGridLayout", Cell("row=\"255\" column=\"0\" rowspan=\"2\"", "a"))),
     "reaches past the 256 rows and columns"},
    {"FormItemWithRowSpan",
     Panel("", Grid("QFormLayout", Cell("row=\"0\" column=\"0\" rowspan=\"2\"", "a"))),
     "the item at row 0, column 0 of form layout \"cells\" is not in one row of columns 0 and 1"},
    // What loads a file: rich text of any kind but text markup, and style sheets that name
    // files; the line is that of the string.
    {"LabelImageFromDevice", Panel("", TextLabel("<img src=\"/dev/zero\">")),
     "line 6: property \"text\": <img> loads an image from a file"},
    {"LabelImageInADocument",
     Panel("", TextLabel("<html><body><p>Port <IMG SRC=pipe></p></body></html>")), "<img> loads"},
    {"ImageAfterASpace", Panel("", TextLabel("<b>a</b>< img src=\"pipe\">")), "<img> loads"},
    {"ToolTipImage", Panel("", Label(Prop("toolTip", "<string>" + Escaped("<b>Tip</b><img src=\"/dev/zero\">") + "</string>"))),
     "property \"toolTip\": <img> loads"},
    {"RichTextFormatImageOnSecondLine",
     Panel("", Label(Prop("textFormat", "<enum>Qt::RichText</enum>") + Text("Port\n<img src=\"pipe\">"))),
     "line 7: property \"text\": <img> loads"},
    {"MarkdownLabel", Panel("", Label(Prop("textFormat", "<enum>Qt::MarkdownText</enum>") + Text("![x](/dev/zero)"))),
     "Markdown text can load images from files"},
    {"LinkedStyleSheet",
     Panel("", TextLabel("<html><head><link rel=\"stylesheet\" href=\"a.css\"/></head><body>x</body></html>")),
     "<link> loads a file"},
    {"StyleElementImport", Panel("", TextLabel("<html><style>@import \"a.css\";</style>x</html>")),
     "an @ rule (@import loads a file)"},
    {"TableBackground", Panel("", TextLabel("<table background=\"pipe\"><tr><td>x</td></tr></table>")),
     "attribute background of <table> loads an image from a file"},
    {"LinkOutOfThePanel", Panel("", TextLabel("<a href=\"file:///etc/passwd\">x</a>")),
     "attribute href of <a> is a reference outside the panel"},
    {"RichStyleUrl", Panel("", TextLabel("<p style=\"background-image: url(/dev/zero)\">x</p>")),
     "url() loads a file"},
    {"RichStyleEntity", Panel("", TextLabel("<p style=\"background: &#117;rl(pipe)\">x</p>")),
     "an entity in a style attribute"},
    {"StyleElementSplitByMarkup", Panel("", TextLabel("<html><style>p { background: ur<b></b>l(pipe) }</style>x</html>")),
     "markup inside a <style> element"},
    {"EntityInATagName", Panel("", TextLabel("<b>x</b><&#105;mg src=\"pipe\">")),
     "<&#105;mg> is not text markup a panel may use"},
    {"NoBreakSpaceBeforeAnAttribute",
     Panel("", TextLabel("<p title=\"x\"\u00a0style=\"background-image: url(pipe)\">y</p>")),
     "url() loads a file"},
    {"HugeFontSizeStep", Panel("", TextLabel("<font size=\"+100\">x</font>")),
     "attribute size of <font> is \"+100\", not a size from 1 to 7"},
    {"UnknownMarkup", Panel("", TextLabel("<html><object data=\"pipe\"></object></html>")),
     "<object> is not text markup a panel may use"},
    {"StyleSheetUrl", Panel("", SheetLabel("QLabel { background: url(pipe) }")),
     "line 6: property \"styleSheet\": url() loads a file"},
    {"StyleSheetBorderImage", Panel("", SheetLabel("QLabel {\n  border-image: URL( /dev/zero );\n}")),
     "line 7: property \"styleSheet\": url() loads a file"},
    {"StyleSheetImageProperty", Panel("", SheetLabel("image: none")),
     "the style property \"image\" loads an image"},
    {"StyleSheetImport", Panel("", SheetLabel("@import \"other.qss\";")), "an @ rule"},
    {"StyleSheetEscape", Panel("", SheetLabel("QLabel { background: u\\72l(pipe) }")),
     "a backslash escape"},
    // What hides a control or breaks it.
    {"StyleSheetOpacity", Panel("", SheetLabel("QLabel { opacity: 0 }")),
     "the style property \"opacity\" can make the control invisible"},
    {"StyleSheetWindowOpacity", Panel(Sheet("qproperty-windowOpacity: 0")),
     "the style property \"qproperty-windowOpacity\" sets a property of the control itself"},
    {"StyleSheetFont201pt", Panel("", SheetLabel("QLabel { font-size: 201pt }")),
     "the font size \"201pt\" is not from 1 to 200 pt (or 1 to 266 px)"},
    {"StyleSheetFontZero", Panel("", SheetLabel("font-size: 0pt")), "the font size \"0pt\""},
    {"StyleSheetFont267px", Panel("", SheetLabel("font-size: 267px")), "the font size \"267px\""},
    {"StyleSheetFontInEm", Panel("", SheetLabel("font-size: 40em")), "the font size \"40em\""},
    {"StyleSheetFontShorthand", Panel("", SheetLabel("QLabel { font: bold 1000pt \"Sans\" }")),
     "the font size \"1000pt\""},
    {"RichTextFontSize", Panel("", TextLabel("<p style=\"font-size:100000pt\">x</p>")),
     "the font size \"100000pt\""},
    {"StyleSheetMaxHeight", Panel("", SheetLabel("QLabel { max-height: 0px }")),
     "the style property \"max-height\" can hide the control"},
    {"StyleSheetTransparentText", Panel("", SheetLabel("QLabel { color: transparent }")),
     "the text colour \"transparent\" is not opaque"},
    {"StyleSheetPadding65", Panel("", SheetLabel("padding: 1px 65px")),
     "\"65px\" of padding is not a length from 0 to 64 px"},
    {"StyleSheetOtherProperty", Panel("", SheetLabel("QLabel { subcontrol-origin: margin }")),
     "the style property \"subcontrol-origin\" is not one a panel's style sheet may set"},
    {"StyleSheetTextAfterTheRules", Panel("", SheetLabel("QLabel { color: red } opacity: 0")),
     "is not a rule { property: value }"},
    // Rich text that takes long to lay out, one past each limit.
    {"RichTextNested17", Panel("", TextLabel(Spans(17))), "rich text nested deeper than 16 elements"},
    {"TablesNested3", Panel("", TextLabel(Tables(3))), "tables nested deeper than 2"},
    {"TableSpan5", Panel("", TextLabel("<table><tr><td rowspan=\"5\">x</td></tr></table>")),
     "attribute rowspan of <td> is \"5\", not a number from 1 to 4"},
    {"TableCells33",
     Panel("", TextLabel("<table>" + Repeat("<tr><td>x</td><td>y</td></tr>", 16) + "</table>") +
                   Label(Text("<table><tr><th>z</th></tr></table>"), "second")),
     "line 6: property \"text\": more than 32 table cells of rich text in the file"},
    {"RichTextElements501",
     Panel("", TextLabel(Elements(250)) + Label(Text(Elements(251)), "second")),
     "more than 500 elements of rich text in the file"},
    {"RichTextFormatElements501",
     Panel("", TextLabel(Elements(500)) +
                   Label(Prop("textFormat", "<enum>Qt::RichText</enum>") + Text("x\n<b>y</b>"), "second")),
     "more than 500 elements of rich text in the file"},
    {"Strings20001Characters", Panel("", PlainText(20001)),
     "the strings of the file hold more than 20000 characters in all"},
    // The XML reader's own work: attributes compared pairwise, declared namespaces.
    {"Attributes32", Panel("", "<item><widget class=\"QLabel\" name=\"a\"" + Attributes(30) + "/></item>"),
     "<widget> has no attribute \"a0\""},
    {"Attributes33", Panel("", "<item><widget class=\"QLabel\" name=\"a\"" + Attributes(31) + "/></item>"),
     "line 6: an element with more than 32 attributes"},
    // Finishes: the attributes are counted before the reader compares each with the others.
    {"AttributesFillingFourMiB",
     Panel("", "<item><widget class=\"QLabel\" name=\"a\"" + Attributes(390000) + "/></item>"),
     "line 6: an element with more than 32 attributes"},
    // Found by the fuzzer: a brush is a colour or a gradient, not both.
    {"BrushWithGradientAndColor",
     Panel(Palette("<brush brushstyle=\"LinearGradientPattern\"><gradient type=\"LinearGradient\">"
                   "<gradientstop position=\"0\">" + kRed + "</gradientstop></gradient>" + kRed + "</brush>")),
     "<brush> holds both a <color> and a <gradient>"},
    {"TextFormatAsNumber", Panel("", Label(Prop("textFormat", "<number>3</number>") + Text("![x](/dev/zero)"))),
     "property \"textFormat\" takes an <enum>, not <number>"},
    {"TextFormatAsString", Panel("", Label(Prop("textFormat", "<string>MarkdownText</string>"))),
     "property \"textFormat\" takes an <enum>, not <string>"},
    {"NamespaceDeclaration",
     Panel("", "<item><widget class=\"QLabel\" name=\"a\" xmlns:x=\"urn:x\"/></item>"),
     "<widget> has no attribute \"xmlns:x\""},
};

const Case kAccepted[] = {
    {"SolidBrushWithColor", Panel(Palette("<brush brushstyle=\"SolidPattern\">" + kRed + "</brush>")),
     nullptr},
    {"GradientBrush",
     Panel(Palette("<brush brushstyle=\"LinearGradientPattern\"><gradient startx=\"0\" starty=\"0\" "
                   "endx=\"1\" endy=\"1\" type=\"LinearGradient\" spread=\"PadSpread\" "
                   "coordinatemode=\"ObjectBoundingMode\"><gradientstop position=\"0\">" + kRed +
                   "</gradientstop><gradientstop position=\"1\">" + kRed +
                   "</gradientstop></gradient></brush>")),
     nullptr},
    {"UrlWithString", Panel(Prop("link", "<url><string>https://example.org/</string></url>", false)),
     nullptr},
    {"LargestGeometryAndDesignersMaximumSize",
     Panel(Geometry("4096") + Prop("maximumSize", "<size><width>16777215</width>"
                                                  "<height>16777215</height></size>")),
     nullptr},
    {"GridWithSpansAndStretch",
     Panel("", "<item><layout class=\"QGridLayout\" name=\"g\" rowstretch=\"0,1\" "
               "columnstretch=\"1,1,1\" columnminimumwidth=\"10,0,0\">" +
                   Cell("row=\"0\" column=\"0\" colspan=\"2\"", "a") +
                   Cell("row=\"0\" column=\"2\" rowspan=\"2\"", "b") +
                   Cell("row=\"1\" column=\"0\"", "c") + Cell("row=\"1\" column=\"1\"", "d") +
                   "</layout></item>"),
     nullptr},
    {"FormWithSpanningRow",
     Panel("", Grid("QFormLayout", Cell("row=\"0\" column=\"0\"", "a") +
                                       Cell("row=\"0\" column=\"1\"", "b") +
                                       Cell("row=\"1\" column=\"0\" colspan=\"2\"", "c"))),
     nullptr},
    {"SpacerLineFontAndSizePolicy",
     Panel(Prop("font", "<font><family>Sans</family><pointsize>9</pointsize><bold>true</bold></font>"),
           "<item><spacer name=\"gap\">" + Prop("orientation", "<enum>Qt::Vertical</enum>") +
               Prop("sizeHint", "<size><width>20</width><height>40</height></size>", false) +
               "</spacer></item><item><widget class=\"Line\" name=\"rule\">" +
               Prop("orientation", "<enum>Qt::Horizontal</enum>") + "</widget></item>" +
               Label(Prop("sizePolicy", "<sizepolicy hsizetype=\"Preferred\" vsizetype=\"Fixed\">"
                                        "<horstretch>0</horstretch><verstretch>0</verstretch>"
                                        "</sizepolicy>") +
                     Prop("cursor", "<cursorShape>PointingHandCursor</cursorShape>") +
                     Prop("alignment", "<set>Qt::AlignRight|Qt::AlignVCenter</set>"))),
     nullptr},
    {"UiExtras",
     "<?xml version=\"1.0\"?><!-- a comment --><ui version=\"4.0\"><author>me</author>"
     "<class>Fixture</class><widget class=\"QWidget\" name=\"Fixture\"><widget class=\"QLabel\" "
     "name=\"a\"/></widget><layoutdefault spacing=\"6\" margin=\"11\"/>"
     "<tabstops><tabstop>a</tabstop></tabstops>"
     "<resources/><connections/></ui>",
     nullptr},
    // The limits themselves.
    {"FileOfExactlyFourMiB", PanelOfSize(4u << 20), nullptr},
    {"Nested100Deep", Nested(100), nullptr},
    {"GridRowAndColumn255",
     Panel("", Grid("QGridLayout", Cell("row=\"255\" column=\"255\"", "a") +
                                       Cell("row=\"0\" column=\"0\" rowspan=\"255\"", "b"))),
     nullptr},
    {"FormItemWithRowSpanOne",
     Panel("", Grid("QFormLayout", Cell("row=\"0\" column=\"0\" rowspan=\"1\"", "a"))), nullptr},
    // Text markup, style sheets that only colour, and the limits of rich text themselves.
    {"DesignersRichText",
     Panel("", TextLabel("<html><head/><body><p align=\"center\"><span style=\" font-size:12pt; "
                         "font-weight:600; color:#ff0000;\">Port</span> &amp; <i>bits</i><br/></p>"
                         "<table border=\"1\" cellpadding=\"2\" width=\"100%\"><tr><td colspan=\"4\" rowspan=\"4\">a"
                         "<td>b</tr><tr><td>c</table><ul><li>one<li>two</ul>"
                         "<a name=\"here\">x</a><!-- <img src=\"pipe\"> --></body></html>")),
     nullptr},
    {"PlainTextNamingAnImage", Panel("", TextLabel("Port\n<img src=\"pipe\">")), nullptr},
    {"PlainTextWithLessThan", Panel("", TextLabel("a < b")), nullptr},
    {"RichTextNested16", Panel("", TextLabel(Spans(16))), nullptr},
    {"TablesNested2", Panel("", TextLabel(Tables(2))), nullptr},
    {"TableCells32",
     Panel("", TextLabel("<table>" + Repeat("<tr><td>x</td><td>y</td></tr>", 15) + "</table>") +
                   Label(Text("<table><tr><th>z</th><td colspan=\"4\">w</td></tr></table>"), "second")),
     nullptr},
    {"RichTextElements500",
     Panel("", TextLabel(Elements(250)) + Label(Text(Elements(250)), "second")), nullptr},
    {"Strings20000Characters", Panel("", PlainText(20000)), nullptr},
    {"StyleSheets",
     Panel(Sheet("QWidget { font-size: 200pt } QLabel:disabled { color: gray; }"),
           SheetLabel("QLabel {\n color: #202020; background-color: rgba(0, 0, 0, 0);\n"
                      " border: 1px solid rgb(128, 128, 128); border-radius: 4px; padding: 64px;\n"
                      " font: bold 12pt \"DejaVu Sans\"; /* a comment; \"quoted\" { } */ }") +
               Label(Sheet("font-size: 1pt; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                           "stop:0 white, stop:1 black)"), "small") +
               Label(Sheet("font-size: 266px; text-decoration: underline"), "large")),
     nullptr},
};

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

TEST_P(PanelRefused, NegativeHandleAndOneLineNamingFileAndFault) {
    QStringList lines;
    const int handle = Load(&lines);
    EXPECT_LT(handle, 0);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("Case.uir"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(GetParam().fault))) << lines[0].toStdString();
    EXPECT_LT(lines[0].size(), 400) << "the line quotes only the start of a long value";
}

TEST_P(PanelAccepted, LoadsQuietly) {
    QStringList lines;
    EXPECT_GT(Load(&lines), 0);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

// The room a panel needs is measured when it is first shown: one wider than any screen loads,
// then is refused there with one line naming the file, is never shown, and ends the program
// as a file that cannot be loaded does. A panel that fits is measured once.
TEST(PanelTooBig, IsRefusedWhenFirstShownAndEndsTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir, "Wide.uir", Panel("", ManyWide(5)));
    WriteFile(dir, "Fits.uir", Panel("", ManyWide(2)));
    ui_testing::SetPanelSearchDirs({dir.path().toStdString()});
    const int fits = LoadPanel(0, "Fits.uir", 1);
    const int wide = LoadPanel(0, "Wide.uir", 1);
    ASSERT_GT(fits, 0);
    ASSERT_GT(wide, 0) << "the size is not measured at load";
    EXPECT_EQ(DisplayPanel(fits), 0);
    EXPECT_FALSE(ui::EndedForPanelFault()) << "a panel that fits ends nothing";

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DisplayPanel(wide), UI_ERR_PANEL_FILE);
    const QStringList lines = QString::fromStdString(::testing::internal::GetCapturedStderr())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("Wide.uir: the panel needs at least")))
        << lines[0].toStdString();
    EXPECT_FALSE(ui_testing::PanelWidget(wide)->isVisible());
    EXPECT_TRUE(ui::EndedForPanelFault());
    EXPECT_EQ(RunUserInterface(), UI_ERR_PANEL_FILE) << "returns at once";
    ui_testing::ResetEngine();
}

// The fuzzer's corpus: each hostile file (rich-*, style-*, attributes) is refused by the check
// with one line naming the file and the line, so the fuzzer mutates around files the check
// refuses. (The others name the fuzzer's callbacks, not this program's.)
TEST(FuzzCorpus, HostileFilesAreRefusedByTheCheck) {
    const QDir corpus(QStringLiteral(PINWORK_FUZZ_CORPUS_DIR));
    const QStringList files = corpus.entryList({QStringLiteral("*.uir")}, QDir::Files, QDir::Name);
    int hostile = 0;
    for (const QString& name : files) {
        const bool refuse = name.startsWith(QLatin1String("rich-")) ||
                            name.startsWith(QLatin1String("style-")) ||
                            name.startsWith(QLatin1String("attributes"));
        if (!refuse) continue;
        ++hostile;
        const std::string path = corpus.filePath(name).toStdString();
        ::testing::internal::CaptureStderr();
        const int handle = LoadPanel(0, path.c_str(), 1);
        const QStringList lines = QString::fromStdString(::testing::internal::GetCapturedStderr())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_LT(handle, 0) << path;
        ASSERT_EQ(lines.size(), 1) << path;
        EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(path + ": line ")))
            << lines[0].toStdString();
        ui_testing::ResetEngine();
    }
    EXPECT_GE(hostile, 12);
}

INSTANTIATE_TEST_SUITE_P(Files, PanelRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(Files, PanelAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
