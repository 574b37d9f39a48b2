// The bus view as the panel program gets it: the tool window registered by the bus wing's
// object, set up by the toolkit's start-up, with the real panel files on the bench, offscreen.
// Not given --bus-view, the window is built only when Ctrl+L first asks for it; given, it is
// shown at start. Either way it records the program's port traffic while it is shown.
//
// The set-up holds its recorder and window for the life of the process, as in the program: run
// one case per process (ctest does) to see each from a fresh start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

#include "app/pinwork.h"
#include "app/state.h"
#include "bench/bench.h"
#include "bus/bus_scene.h"
#include "panel/controls.h"
#include "platform/bus/ui/bus_view.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/memory.h"
#include "platform/ui.h"
#include "platform/ui/panel/ui_engine.h"
#include "platform/ui/tool_windows.h"
#include "platform/ui/ui_testing.h"

namespace {

std::vector<ui::BusView*> BusViews() {
    std::vector<ui::BusView*> views;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* view = dynamic_cast<ui::BusView*>(w)) views.push_back(view);
    }
    return views;
}

class RegisteredBusView : public ::testing::Test {
protected:
    // The engine's start-up order: the tool windows are set up before the program loads its
    // panels and opens a port.
    void SetUp() override {
        ui_testing::Application();
        ui_testing::ResetEngine();
        ui_testing::SetPanelSearchDirs({PINWORK_RESOURCE_DIR});
        bus_scene::UseFreshBench();
        ui::SetTimerTickObserver(nullptr);
    }
    void TearDown() override {
        for (ui::BusView* view : BusViews()) view->hide();
        ClosePort();
        SetPortDecorator(nullptr);
        ui::SetTimerTickObserver(nullptr);
        ui_testing::ResetEngine();
        SetPhysicalMemorySource(nullptr);
    }

    // Sets up the registered tool windows as the start-up does, with --bus-view or without,
    // and returns the options it was asked about.
    std::vector<std::string> SetUpWindows(bool busViewGiven) {
        std::vector<std::string> asked;
        ui::SetUpToolWindows([&](const std::string& option) {
            asked.push_back(option);
            return busViewGiven && option == "--bus-view";
        });
        return asked;
    }

    // The program's panels, LPT1 chosen, the operator panel in converter mode and shown.
    void StartProgram() {
        App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
        App.OperatorPanel = LoadPanel(0, "Pinwork.uir", 1);
        ASSERT_GT(App.SelectionPanel, 0);
        ASSERT_GT(App.OperatorPanel, 0);
        DisplayPanel(App.SelectionPanel);
        InizializeLptAddr();
        ASSERT_TRUE(ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0));
        ASSERT_NE(App.LptBase, 0);
        ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
        DisplayPanel(App.OperatorPanel);
    }

    // Two ticks of the operator panel, then the view redrawn: the frames it decoded of them
    // (in converter mode two each tick, the DAC word and the ADC conversion).
    static std::size_t SamplesAfterTwoTicks(ui::BusView* view) {
        for (int i = 0; i < 2; ++i) ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
        view->Refresh();
        return view->timeline().samples().size();
    }
};

TEST_F(RegisteredBusView, IsTheProgramsOneToolWindowShownAtStartByBusView) {
    const std::vector<ui::ToolWindow>& windows = ui::ToolWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].option, "--bus-view");
    EXPECT_NE(windows[0].setUp, nullptr);
}

TEST_F(RegisteredBusView, WithoutTheOptionItIsBuiltOnCtrlLAndRecordsWhileShown) {
    EXPECT_EQ(SetUpWindows(false), std::vector<std::string>{"--bus-view"});
    StartProgram();
    EXPECT_TRUE(BusViews().empty()) << "built before it was asked for";

    QWidget* panel = ui_testing::PanelWidget(App.OperatorPanel);
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_L, Qt::ControlModifier);
    const std::vector<ui::BusView*> views = BusViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0]->isVisible());
    EXPECT_EQ(SamplesAfterTwoTicks(views[0]), 4u) << "the ticks were not recorded and marked";

    // Closed and asked for again: the same window.
    views[0]->hide();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(BusViews(), views);
    EXPECT_TRUE(views[0]->isVisible());
}

TEST_F(RegisteredBusView, WithTheOptionItIsShownAtStartAtTheScreensLowerLeft) {
    SetUpWindows(true);
    const std::vector<ui::BusView*> views = BusViews();
    ASSERT_EQ(views.size(), 1u);
    ui::BusView* view = views[0];
    EXPECT_TRUE(view->isVisible()) << "not shown at start";
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(view->x(), free.left() + 24);
    EXPECT_EQ(view->y(), std::max(free.top(), free.bottom() - view->height() - 24));

    StartProgram();
    EXPECT_EQ(SamplesAfterTwoTicks(view), 4u) << "shown at start, yet it did not record";
}

}  // namespace
