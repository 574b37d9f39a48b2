// What a panel file may hold, the other side: the Designer constructs a panel needs and the
// limits themselves load quietly; a panel wider than any screen loads, and is refused when it
// is first shown.
#include <string>

#include <gtest/gtest.h>
#include <QStringList>
#include <QWidget>

#include "panel_check_fixture.h"
#include "platform/ui/panel/ui_engine.h"

namespace {

using namespace panel_check;

// A row is a test label, the text of a panel file and no fault. Rows at a limit pair with rows one
// past it in the refusing table. TableCells32 has 15 rows of two cells plus one th and one td, 32
// over two labels, so the count runs across the file and a colspan of 4 is one cell. In
// GridRowAndColumn255, "b" covers rows 0 to 254 of column 0 and leaves "a" alone in its corner.
// The maximumSize of 16777215 exceeds the geometry limit because Qt gives that value to a widget
// without a maximum.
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

// Runs once for each row of kAccepted. The handle and the silence are separate claims: a file
// could load and still draw a warning, and that also fails here.
TEST_P(PanelAccepted, LoadsQuietly) {
    QStringList lines;
    // EXPECT rather than ASSERT, so that after a failed load the next check still runs and prints
    // the line that says why.
    EXPECT_GT(Load(&lines), 0);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

// The room a panel needs is measured when it is first shown: one wider than any screen loads,
// then is refused there with one line naming the file, is never shown, and ends the program
// as a file that cannot be loaded does. A panel that fits is measured once.
TEST(PanelTooBig, IsRefusedWhenFirstShownAndEndsTheProgram) {
    // The directory is deleted with this object, so it has to live until both files have been
    // loaded.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The two files differ only in the count given to ManyWide. The test relies on 5 going past
    // the width of the screen it runs on and 2 staying within it.
    WriteFile(dir, "Wide.uir", Panel("", ManyWide(5)));
    WriteFile(dir, "Fits.uir", Panel("", ManyWide(2)));
    // Lets the loads below use bare file names, found in the temporary directory.
    ui_testing::SetPanelSearchDirs({dir.path().toStdString()});
    // Both panels are loaded before either is shown, so a fault in the wide one could already come
    // to light here if its size were measured at load.
    const int fits = LoadPanel(0, "Fits.uir", 1);
    const int wide = LoadPanel(0, "Wide.uir", 1);
    // ASSERT, because the calls that follow need real handles: an error code passed on as a handle
    // would fail for another reason.
    ASSERT_GT(fits, 0);
    ASSERT_GT(wide, 0) << "the size is not measured at load";
    // The fitting panel goes first. With no fault recorded after it, the one found at the end can
    // only come from the wide panel.
    EXPECT_EQ(DisplayPanel(fits), 0);
    EXPECT_FALSE(ui::EndedForPanelFault()) << "a panel that fits ends nothing";

    ::testing::internal::CaptureStderr();
    // The refusal comes back as a return value and the process goes on, which is what lets the
    // test look at the state left behind. The capture starts just before this call, so nothing the
    // earlier calls wrote is counted.
    EXPECT_EQ(DisplayPanel(wide), UI_ERR_PANEL_FILE);
    // Empty parts are dropped because the newline that ends the message would otherwise count as a
    // second, empty line.
    const QStringList lines = QString::fromStdString(::testing::internal::GetCapturedStderr())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Must stop the test on failure, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("Wide.uir: the panel needs at least")))
        << lines[0].toStdString();
    // The refused panel still has its widget, so it can be asked whether it was shown.
    EXPECT_FALSE(ui_testing::PanelWidget(wide)->isVisible());
    EXPECT_TRUE(ui::EndedForPanelFault());
    // The same code as DisplayPanel gave, so a program that ignores the result of the display
    // still gets the error when it enters its main loop.
    EXPECT_EQ(RunUserInterface(), UI_ERR_PANEL_FILE) << "returns at once";
    // Comes last because the checks above read the engine's state. Later tests in this process
    // should not start with the recorded fault.
    ui_testing::ResetEngine();
}

// The label becomes the end of the test's name, as in
// Files/PanelAccepted.LoadsQuietly/GradientBrush. GoogleTest takes only letters, digits and
// underscores there, and no label twice.
INSTANTIATE_TEST_SUITE_P(Files, PanelAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
