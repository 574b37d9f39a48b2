// Port choice on the real selection panel: an existing port swaps the panels, titles the
// operator panel and starts its timer; a missing port, a chooser value that names no port, or
// a port that cannot be opened is refused with a pop-up and changes nothing else.
#include <cctype>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/pinwork.h"
#include "panel/controls.h"
#include "app_fixture.h"

namespace {

// Each test loads the panels itself, after any change to the bench's BIOS words.
class Selection : public AppTest {
protected:
    std::string Title() const {
        char title[100] = {};
        GetPanelAttribute(App.OperatorPanel, ATTR_TITLE, title, sizeof title);
        return title;
    }
    int TimerEnabled() const { return AttrOf(App.OperatorPanel, OPERATOR_TIMER, ATTR_ENABLED); }
    bool Choose(int index) {
        return ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, index);
    }
    void ExpectStillSelecting() {
        EXPECT_TRUE(Visible(App.SelectionPanel));
        EXPECT_FALSE(Visible(App.OperatorPanel));
        EXPECT_EQ(TimerEnabled(), 0);
        EXPECT_EQ(OpenPortBase(), 0) << "no port is reached before one is accepted";
    }
    void ExpectRefusedAsMissing() {
        ASSERT_EQ(popups_.size(), 1u);
        EXPECT_EQ(popups_[0].first, "Configuration error");
        EXPECT_EQ(popups_[0].second, "Selected port doesn't exist");
        EXPECT_EQ(App.LptBase, 0);
        EXPECT_EQ(App.StatusPort, 1);
        EXPECT_EQ(App.ControlPort, 2);
        ExpectStillSelecting();
    }
};

struct Accepted {
    int choice;
    std::uint16_t base;
    int number;
    const char* title;
};

TEST_F(Selection, AnExistingPortIsAccepted) {
    const Accepted kCases[] = {{0, 0x378, 1, "Using LPT1 (378h)"},
                               {1, 0x278, 2, "Using LPT2 (278h)"},
                               {2, 0xD000, 3, "Using LPT3 (d000h)"}};
    for (const Accepted& c : kCases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        LoadBothPanels();
        EXPECT_EQ(TimerEnabled(), 0);
        ASSERT_TRUE(Choose(c.choice));
        EXPECT_EQ(App.LptBase, c.base);
        EXPECT_EQ(App.StatusPort, c.base + 1);
        EXPECT_EQ(App.ControlPort, c.base + 2);
        EXPECT_EQ(App.LptNumber, c.number);
        std::string title = Title();
        // The hexadecimal digits a to f may come in either case.
        std::string expected = c.title;
        for (std::string* s : {&title, &expected}) {
            for (char& ch : *s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(title, expected);
        EXPECT_FALSE(Visible(App.SelectionPanel));
        EXPECT_TRUE(Visible(App.OperatorPanel));
        EXPECT_EQ(TimerEnabled(), 1);
        EXPECT_EQ(OpenPortBase(), c.base);
        EXPECT_TRUE(popups_.empty());
        EXPECT_EQ(App.DataShadow, 0) << "selection writes no port register";
    }
}

// An operator panel too tall for any screen loads (its room is measured when it is shown):
// choosing a port then ends the program as a bad panel file does, with the file and the fault
// said and the operator panel never shown.
TEST_F(Selection, AnOperatorPanelTooBigToShowEndsTheProgramWhenAPortIsChosen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(PINWORK_RESOURCE_DIR "/RavididedAzoz.uir",
                            dir.filePath("RavididedAzoz.uir")));
    QFile real(PINWORK_RESOURCE_DIR "/Pinwork.uir");
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    QByteArray text = real.readAll();
    // Each group box of a grid 4096 pixels tall: two rows of them are stacked.
    text.replace("<layout class=\"QGridLayout\" name=\"",
                 "<property name=\"minimumSize\"><size><width>0</width><height>4096</height>"
                 "</size></property><layout class=\"QGridLayout\" name=\"");
    QFile tall(dir.filePath("Pinwork.uir"));
    ASSERT_TRUE(tall.open(QIODevice::WriteOnly));
    tall.write(text);
    tall.close();
    ui_testing::SetPanelSearchDirs({dir.path().toStdString()});

    LoadBothPanels();
    ::testing::internal::CaptureStderr();
    Choose(0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Pinwork.uir: the panel needs at least"), std::string::npos) << err;
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_NE(popups_[0].second.find("Pinwork.uir: the panel needs at least"), std::string::npos);
    EXPECT_FALSE(Visible(App.OperatorPanel));
    EXPECT_EQ(RunUserInterface(), UI_ERR_PANEL_FILE) << "the program ends";
}

TEST_F(Selection, MissingPortIsRefusedThenLpt1IsAccepted) {
    bench::TheBoard().SetBiosWord(0x40A, 0);
    LoadBothPanels();
    ASSERT_EQ(App.LptAddrTable[1], 0);

    ASSERT_TRUE(Choose(1));
    ExpectRefusedAsMissing();
    EXPECT_EQ(App.LptNumber, 2) << "the number is taken even for a missing port";

    popups_.clear();
    ASSERT_TRUE(Choose(0));
    EXPECT_TRUE(popups_.empty());
    EXPECT_EQ(App.LptBase, 0x378);
    EXPECT_EQ(App.LptNumber, 1);
    EXPECT_EQ(Title(), "Using LPT1 (378h)");
    EXPECT_EQ(TimerEnabled(), 1);
}

TEST_F(Selection, ChooserValueThatNamesNoPortIsRefused) {
    LoadBothPanels();
    for (int value : {3, -1}) {
        SCOPED_TRACE(value);
        popups_.clear();
        App.LptNumber = 2;
        ASSERT_EQ(SetCtrlVal(App.SelectionPanel, SELECT_PORT, value), UI_OK);
        EXPECT_EQ(Selected(App.SelectionPanel, SELECT_PORT, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
        ExpectRefusedAsMissing();
        EXPECT_EQ(App.LptNumber, 2) << "kept from before";
    }
}

TEST_F(Selection, OtherEventsChangeNothing) {
    LoadBothPanels();
    SetCtrlVal(App.SelectionPanel, SELECT_PORT, 0);  // the program's own value: no event
    EXPECT_EQ(App.LptBase, 0);
    for (int event : {EVENT_COMMIT, EVENT_GOT_FOCUS, EVENT_LOST_FOCUS, EVENT_CLOSE,
                      EVENT_TIMER_TICK}) {
        EXPECT_EQ(Selected(App.SelectionPanel, SELECT_PORT, event, nullptr, 0, 0), 0);
    }
    EXPECT_EQ(App.LptBase, 0);
    EXPECT_EQ(App.LptNumber, 0);
    EXPECT_TRUE(popups_.empty());
    ExpectStillSelecting();
}

TEST_F(Selection, PortThatCannotBeOpenedIsRefusedWithTheReason) {
    LoadBothPanels();
    SetPortFactory([](std::uint16_t) {
        PortOpenResult result;
        result.status = PORT_ERR_BUSY;
        result.reason = "LPT1 (378h) is held by another driver: unload lp and try again";
        return result;
    });
    ASSERT_TRUE(Choose(0));
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_EQ(popups_[0].first, "Configuration error");
    EXPECT_EQ(popups_[0].second, "LPT1 (378h) is held by another driver: unload lp and try again");
    ExpectStillSelecting();

    // Once the other driver lets go, choosing LPT1 again is accepted.
    SetPortFactory([](std::uint16_t) {
        PortOpenResult result;
        result.port = bench::OpenBenchPort(bench::TheBoard());
        return result;
    });
    ASSERT_TRUE(Choose(0));
    EXPECT_EQ(popups_.size(), 1u);
    EXPECT_EQ(App.LptBase, 0x378);
    EXPECT_EQ(OpenPortBase(), 0x378);
}

}  // namespace
