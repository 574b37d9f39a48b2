// Start-up and shutdown of the program proper (PinworkMain): a missing panel file, the port
// table read from the BIOS data area, and the end of the event loop.
#include <map>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "app/pinwork.h"
#include "panel/controls.h"
#include "app_fixture.h"

namespace {

// Empty parts are dropped, so the newline that ends a message does not count as a line of its own:
// one message gives a list of one, and silence gives an empty list.
QStringList Lines(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Looks at every top-level widget of the application, not only at the panels, so a stray window of
// another kind is noticed too. Widgets that exist but are hidden do not count.
bool AnyWindowShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
}

// Runs the whole program inside a test. The temporary directory starts empty; a test puts in it
// just the panel files it wants found and makes it the search path.
class StartUp : public AppTest {
protected:
    // Runs PinworkMain with stderr captured; notes whether its event loop ever ran.
    int RunMain(QStringList* stderrLines, bool* loopRan) {
        // The timer's context object. If PinworkMain returns without running its loop, destroying
        // this cancels the pending call, which would otherwise fire in a later test's loop and
        // write through a dead pointer.
        QObject guard;
        *loopRan = false;
        // A zero-delay timer fires as soon as an event loop runs, so the flag stays false when the
        // program gives up before its loop.
        QTimer::singleShot(0, &guard, [loopRan] {
            *loopRan = true;
            // Ends the loop at once, so that a successful start returns 0 instead of waiting for
            // an operator.
            QuitUserInterface(0);
        });
        ::testing::internal::CaptureStderr();
        const int status = PinworkMain();
        *stderrLines = Lines(::testing::internal::GetCapturedStderr());
        return status;
    }
    QTemporaryDir dir_;
};

TEST_F(StartUp, MissingSelectionPanelFileEndsAtOnceWithMinusOne) {
    // The directory is empty, so the very first panel load fails.
    ui_testing::SetPanelSearchDirs({dir_.path().toStdString()});
    QStringList lines;
    bool loopRan = true;
    EXPECT_EQ(RunMain(&lines, &loopRan), -1);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("RavididedAzoz.uir")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("not found")) << lines[0].toStdString();
    // A negative handle is how a failed load is told apart from a loaded panel.
    EXPECT_LT(App.SelectionPanel, 0);
    // A desktop user, who sees no stderr, gets the same fault in a message box.
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_EQ(popups_[0].second, lines[0].toStdString());
    EXPECT_FALSE(AnyWindowShown()) << "nothing is shown";
    // The panel load comes before the port table is read, so a failure there must leave the BIOS
    // data area untouched.
    EXPECT_EQ(memoryReads_, 0) << "no address is read";
    EXPECT_FALSE(loopRan);
}

TEST_F(StartUp, MissingOperatorPanelFileShowsTheAddressesThenEndsWithMinusOne) {
    // Only the selection panel's file is supplied: the first load succeeds and the second fails.
    ASSERT_TRUE(QFile::copy(PINWORK_RESOURCE_DIR "/RavididedAzoz.uir",
                            dir_.filePath("RavididedAzoz.uir")));
    ui_testing::SetPanelSearchDirs({dir_.path().toStdString()});
    QStringList lines;
    bool loopRan = true;
    EXPECT_EQ(RunMain(&lines, &loopRan), -1);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("Pinwork.uir")) << lines[0].toStdString();
    EXPECT_LT(App.OperatorPanel, 0);
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_NE(popups_[0].second.find("Pinwork.uir"), std::string::npos) << popups_[0].second;
    // The panel is still on screen after PinworkMain has returned, so its displays can be read
    // here.
    EXPECT_TRUE(Visible(App.SelectionPanel));
    // The displays hold plain integers: 888 is 0x378, 632 is 0x278 and 53248 is 0xD000.
    EXPECT_EQ(IntOf(App.SelectionPanel, SELECT_LPT1_ADDR), 888);
    EXPECT_EQ(IntOf(App.SelectionPanel, SELECT_LPT2_ADDR), 632);
    EXPECT_EQ(IntOf(App.SelectionPanel, SELECT_LPT3_ADDR), 53248);
    EXPECT_EQ(memoryReads_, 2);
    EXPECT_FALSE(loopRan) << "the event loop does not run";
}

// The BIOS data area as bytes: LPT1's word at 0x408, LPT2's at 0x40A, LPT3's at 0x40C.
struct BiosCase {
    const char* label;
    std::uint8_t bytes[6];
    std::uint16_t table[3];
    int shown[3];      // the displays' values; a dimmed one keeps the file's value, 0
    int dimmed[3];
};

// Words are stored low byte first: BC 03 is 0x03BC, or 956. An address of 0 means no port, so its
// display is dimmed. LPT3 is 0xD000 whatever its word holds. 00 F0 must give 61440, where a signed
// 16-bit reading would give -4096.
const BiosCase kBios[] = {
    {"TwoPorts", {0x78, 0x03, 0x78, 0x02, 0, 0}, {0x378, 0x278, 0xD000}, {888, 632, 53248}, {0, 0, 0}},
    {"NoLpt2", {0x78, 0x03, 0, 0, 0, 0}, {0x378, 0, 0xD000}, {888, 0, 53248}, {0, 1, 0}},
    {"NoPorts", {0, 0, 0, 0, 0x78, 0x03}, {0, 0, 0xD000}, {0, 0, 53248}, {1, 1, 0}},
    {"LowByteFirst", {0xBC, 0x03, 0x78, 0x02, 0, 0}, {0x3BC, 0x278, 0xD000}, {956, 632, 53248}, {0, 0, 0}},
    {"Lpt3WordIgnored", {0x78, 0x03, 0x78, 0x02, 0x34, 0x12}, {0x378, 0x278, 0xD000}, {888, 632, 53248}, {0, 0, 0}},
    {"HighAddressUnsigned", {0x00, 0xF0, 0x78, 0x02, 0, 0}, {0xF000, 0x278, 0xD000}, {61440, 632, 53248}, {0, 0, 0}},
};

// GoogleTest finds this by the argument's namespace and uses it to name the case in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const BiosCase& c, std::ostream* os) { *os << c.label; }

// Adds the case parameter to the common fixture. It does not build on StartUp, since these tests
// call the discovery step directly and never run the program's loop.
class PortDiscovery : public AppTest, public ::testing::WithParamInterface<BiosCase> {};

TEST_P(PortDiscovery, TableAndDisplays) {
    const BiosCase& c = GetParam();
    std::map<std::uint32_t, std::uint8_t> memory;
    // The six bytes land at 0x408 to 0x40D, two for each port.
    for (int i = 0; i < 6; ++i) memory[0x408u + static_cast<std::uint32_t>(i)] = c.bytes[i];
    // The map is captured by value, so the source does not depend on a local variable of this test
    // once the test has returned.
    SetPhysicalMemorySource([memory](std::uint32_t address, void* dest, std::size_t count,
                                     std::string*) {
        auto* out = static_cast<std::uint8_t*>(dest);
        for (std::size_t i = 0; i < count; ++i) {
            const auto it = memory.find(address + static_cast<std::uint32_t>(i));
            // An address outside the six bytes reads as 0, so a read of any place or length gets
            // defined data.
            out[i] = it == memory.end() ? 0 : it->second;
        }
        return true;
    });
    // The panel has to be loaded first, because the next step writes the addresses it finds into
    // this panel's displays.
    App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
    ASSERT_GT(App.SelectionPanel, 0);
    InizializeLptAddr();

    const int displays[3] = {SELECT_LPT1_ADDR, SELECT_LPT2_ADDR, SELECT_LPT3_ADDR};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("LPT" + std::to_string(i + 1));
        EXPECT_EQ(App.LptAddrTable[i], c.table[i]);
        EXPECT_EQ(IntOf(App.SelectionPanel, displays[i]), c.shown[i]);
        EXPECT_EQ(AttrOf(App.SelectionPanel, displays[i], ATTR_DIMMED), c.dimmed[i]);
    }
}

// The label becomes part of the test's name, so each must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Bios, PortDiscovery, ::testing::ValuesIn(kBios),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(StartUp, ClosingTheOperatorPanelEndsWithZeroAndOtherEventsChangeNothing) {
    QObject guard;
    bool zeroAtStart = false, accepted = false, stillRunning = false, timedOut = false;
    // PinworkMain does not return until its loop ends, so the steps run from timers inside that
    // loop and leave their results in flags that are checked afterwards.
    QTimer::singleShot(0, &guard, [&] {
        // Has to be noted before the next line, as choosing a port fills in these fields.
        zeroAtStart = App.LptBase == 0 && App.StatusPort == 0 && App.ControlPort == 0 &&
                      App.LptNumber == 0 && App.DataShadow == 0;
        ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0);
        accepted = Visible(App.OperatorPanel);
        // The callback is called directly with each event. EVENT_CLOSE is left out of the list,
        // being the one that is meant to end the program.
        for (int event : {EVENT_GOT_FOCUS, EVENT_LOST_FOCUS, EVENT_COMMIT, EVENT_VAL_CHANGED,
                          EVENT_TIMER_TICK}) {
            EXPECT_EQ(Quit(App.OperatorPanel, event, nullptr, 0, 0), 0);
        }
        // Still running a moment later: none of those ended the loop.
        QTimer::singleShot(30, &guard, [&] {
            stillRunning = true;
            // Goes through the panel's own close button, so this also needs the callback to be
            // bound in the panel file.
            ui_testing::PressCloseButton(App.OperatorPanel);
        });
    });
    // Keeps a failed close from hanging the test run. It also ends the loop with 0, so the status
    // alone could not tell the two endings apart; the flag does.
    QTimer::singleShot(10000, &guard, [&] {
        timedOut = true;
        QuitUserInterface(0);
    });
    EXPECT_EQ(PinworkMain(), 0);
    EXPECT_TRUE(zeroAtStart) << "port state is zero before any choice";
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(stillRunning);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(Visible(App.OperatorPanel)) << "the engine closes nothing itself";
}

// PinworkMain hands the program's tables to the engine before it loads a panel: with nothing
// registered before it, both files load (their callbacks are bound), and afterwards a file
// named as the operator panel's is held to what the program needs of it.
TEST_F(StartUp, HandsTheProgramTablesToTheEngineBeforeTheFirstLoad) {
    RegisterCallbacks(nullptr, 0);
    RegisterPanelNeeds(nullptr, 0);
    QStringList lines;
    bool loopRan = false;
    // A zero status, no message and a loop that ran show together that both panels loaded.
    EXPECT_EQ(RunMain(&lines, &loopRan), 0);
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(loopRan);
    EXPECT_GT(App.SelectionPanel, 0);
    EXPECT_GT(App.OperatorPanel, 0);

    QFile shipped(PINWORK_RESOURCE_DIR "/Pinwork.uir");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(shipped.readAll());
    // Must match the file character by character, line breaks and indentation included.
    const QString quit = QStringLiteral("<property name=\"panelCallback\" stdset=\"0\">\n   "
                                        "<string notr=\"true\">Quit</string>\n  </property>");
    // If the text were not found, remove would silently change nothing and the load below would be
    // given an intact panel.
    ASSERT_TRUE(xml.contains(quit));
    xml.remove(quit);
    QFile edited(dir_.filePath("Pinwork.uir"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(xml.toUtf8());
    // Closing writes out what is still buffered; the load below opens the file by itself.
    edited.close();
    ui_testing::SetPanelSearchDirs({dir_.path().toStdString()});
    ::testing::internal::CaptureStderr();
    // The tables PinworkMain registered are still in force after it has returned, and this load is
    // judged by them.
    EXPECT_LT(LoadPanel(0, "Pinwork.uir", 1), 0);
    lines = Lines(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(": the panel has no panel callback: it must carry Quit"))
        << lines[0].toStdString();
}

TEST_F(StartUp, ClosingTheSelectionPanelBeforeAChoiceEndsWithZero) {
    QObject guard;
    bool timedOut = false;
    // The program is run without RunMain, whose own timer would end the loop and hide whether the
    // close button does.
    QTimer::singleShot(0, &guard, [&] { ui_testing::PressCloseButton(App.SelectionPanel); });
    QTimer::singleShot(10000, &guard, [&] {
        timedOut = true;
        QuitUserInterface(0);
    });
    EXPECT_EQ(PinworkMain(), 0);
    EXPECT_FALSE(timedOut);
    // The operator panel is shown only once a port has been accepted, and none was chosen.
    EXPECT_FALSE(Visible(App.OperatorPanel));
}

}  // namespace
