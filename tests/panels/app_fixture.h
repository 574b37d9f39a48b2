// The program's state, the bench and the engine put back to a fresh start for each test, with
// the real panel files, the bench's BIOS words and ports, and pop-ups recorded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QWidget>

#include "app/pinwork.h"
#include "app/state.h"
#include "bench/bench.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/memory.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

// Gives each test the same starting point: an empty user interface, cleared program state and a
// reset bench board standing in for memory and ports. SetUp installs hooks that route physical
// reads and port opening to the board and collect pop-ups. Tests then load the panels and read
// controls through the helpers. TearDown removes the memory hook, which refers to the fixture
// object.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_testing::ResetEngine();
        App = ApplicationState{};
        bench::TheBoard().Reset();
        memoryReads_ = 0;
        SetPhysicalMemorySource([this](std::uint32_t address, void* dest, std::size_t count,
                                       std::string*) {
            // Counted before the read, so failed reads count too.
            ++memoryReads_;
            return bench::TheBoard().ReadPhysical(address, dest, count);
        });
        // The requested address is ignored: whichever port is opened leads to the one board.
        SetPortFactory([](std::uint16_t) {
            PortOpenResult result;
            result.port = bench::OpenBenchPort(bench::TheBoard());
            return result;
        });
        ui_testing::SetPanelSearchDirs({PINWORK_RESOURCE_DIR});
        ui_testing::SetPopupRecorder([this](const std::string& title, const std::string& text) {
            popups_.emplace_back(title, text);
        });
    }

    void TearDown() override {
        ui_testing::ResetEngine();
        ClosePort();
        App = ApplicationState{};
        SetPhysicalMemorySource(nullptr);
    }

    // Both panels loaded the way PinworkMain loads them, without its event loop.
    void LoadBothPanels() {
        App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
        ASSERT_GT(App.SelectionPanel, 0);
        DisplayPanel(App.SelectionPanel);
        InizializeLptAddr();
        App.OperatorPanel = LoadPanel(0, "Pinwork.uir", 1);
        // Loaded but not displayed; it stays hidden until a port is chosen.
        ASSERT_GT(App.OperatorPanel, 0);
    }

    static int IntOf(int panel, int control) {
        // An unlikely start value keeps a read that wrote nothing from passing as 0 or 1.
        int v = -12345;
        GetCtrlVal(panel, control, &v);
        return v;
    }
    static int AttrOf(int panel, int control, int attribute) {
        int v = -12345;
        GetCtrlAttribute(panel, control, attribute, &v);
        return v;
    }
    static bool Visible(int panel) {
        QWidget* w = ui_testing::PanelWidget(panel);
        // A panel that does not exist counts as not visible.
        return w != nullptr && w->isVisible();
    }

    int memoryReads_ = 0;
    std::vector<std::pair<std::string, std::string>> popups_;
};
