// What a panel file may not hold: every construct the form builder would crash on, hang on
// or size memory by without a bound is refused before it is built, with a negative handle and
// one stderr line naming the file and the fault; the fuzzer's hostile corpus is held to the
// same check.
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QStringList>

#include "panel_check_fixture.h"

namespace {

using namespace panel_check;

// A row is a label, the file's text and a piece of the line expected on stderr. Give a new row a
// single fault, since just one line is reported and compared. Positions count from 0 and spans add
// to them: row 200 with rowspan 100 reaches 300, and row 255 with rowspan 2 reaches 257, both past
// 256. In TwoItemsInOneGridCell, "b" starts at row 0, column 1 and covers two rows and two
// columns, so it takes row 1, column 2, where "a" already is. TooManyWidgets adds 999 labels to
// the panel and its layout, 1001 in all.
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

// Runs once for each row of kRefused. Several rows show that a limit holds for the whole file and
// not for one string: TableCells33 has 16 rows of two cells in one label and a single th in the
// next, 32 + 1, and RichTextElements501 splits its elements 250 and 251. RichTextFormatElements501
// reaches its total with a <b> on the second line of a label, in text that is declared
// Qt::RichText.
TEST_P(PanelRefused, NegativeHandleAndOneLineNamingFileAndFault) {
    QStringList lines;
    // That this call returns at all is part of the test. AttributesFillingFourMiB gives one
    // element about 390000 attributes; comparing each with the others would take some 76 billion
    // comparisons, so a count made too late shows up as a test that does not end.
    const int handle = Load(&lines);
    // Does not stop the test: if the file was loaded after all, the next check still prints what
    // was written, if anything.
    EXPECT_LT(handle, 0);
    // No line would leave the user without a reason. A second would mean that the load went on
    // after the first fault, or that something else also complained. The test stops here
    // otherwise, because the checks below read lines[0], and the joined text shows what came
    // instead.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    // Only the file's name is looked for, so the directory it was written to does not matter.
    EXPECT_TRUE(lines[0].contains(QLatin1String("Case.uir"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(GetParam().fault))) << lines[0].toStdString();
    // The bound is for the whole line, file name included. It matters for rows whose faulty value
    // is very long, such as LongText with 20000 characters in one string: quoted in full, the
    // value would bury the reason.
    EXPECT_LT(lines[0].size(), 400) << "the line quotes only the start of a long value";
}
// The fuzzer's corpus: each hostile file (rich-*, style-*, attributes) is refused by the check
// with one line naming the file and the line, so the fuzzer mutates around files the check
// refuses. (The others name the fuzzer's callbacks, not this program's.)
TEST(FuzzCorpus, HostileFilesAreRefusedByTheCheck) {
    // QStringLiteral needs a literal, so the macro has to expand to a quoted path. A directory
    // that does not exist raises no error here: the list is then empty, and the count at the end
    // of the test fails.
    const QDir corpus(QStringLiteral(PINWORK_FUZZ_CORPUS_DIR));
    // Sorted by name, so that failures come in the same order on every machine. Subdirectories are
    // not searched.
    const QStringList files = corpus.entryList({QStringLiteral("*.uir")}, QDir::Files, QDir::Name);
    // Counts the files chosen by name, so that a loop that found nothing to test cannot pass.
    int hostile = 0;
    for (const QString& name : files) {
        // The file's name alone decides, so a new hostile file is tested here only if it starts
        // with one of these prefixes. "attributes" has no dash, so it matches both attributes.uir
        // and longer names that begin with it.
        const bool refuse = name.startsWith(QLatin1String("rich-")) ||
                            name.startsWith(QLatin1String("style-")) ||
                            name.startsWith(QLatin1String("attributes"));
        // The files left out would be refused as well, but for their callback names, which proves
        // nothing about the check.
        if (!refuse) continue;
        // Counted before the load, so the total says how many files were tried, whatever became of
        // them.
        ++hostile;
        // Kept in a variable because LoadPanel gets a pointer into it, and because the message is
        // compared with this same text below.
        const std::string path = corpus.filePath(name).toStdString();
        ::testing::internal::CaptureStderr();
        // The full path is passed, so no search directory has to be set as in the test of wide
        // panels.
        const int handle = LoadPanel(0, path.c_str(), 1);
        // This also ends the capture. It has to happen in each round, because GoogleTest allows
        // one capture of stderr at a time and aborts on a second.
        const QStringList lines = QString::fromStdString(::testing::internal::GetCapturedStderr())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The path is printed because one test covers many files, and the handle alone would not
        // say which failed.
        EXPECT_LT(handle, 0) << path;
        // Guards lines[0] below. A failure leaves the whole test, so the files after this one are
        // not tried.
        ASSERT_EQ(lines.size(), 1) << path;
        // Stricter than the search for a fragment in PanelRefused: the line must begin with the
        // path as it was passed, followed by a line number. That also tells the check from the
        // callback registry, whose refusals go straight from the path to the callback. A corpus
        // file that got past the check and was stopped only for an unknown callback would fail
        // here.
        EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(path + ": line ")))
            << lines[0].toStdString();
        // Each file starts from a fresh engine, so its result does not depend on the files before
        // it.
        ui_testing::ResetEngine();
    }
    // Without this the test would pass on an empty or wrong directory, or after a renaming that no
    // prefix matches, since the loop would then check nothing. It is a lower bound: files can be
    // added freely, but removing hostile ones until fewer than 12 are left fails.
    EXPECT_GE(hostile, 12);
}

INSTANTIATE_TEST_SUITE_P(Files, PanelRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
