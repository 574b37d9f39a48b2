// Test support: the panel program on the bench, with the bus view's recorder on the port as
// the engine puts it there (outside the line trace, when there is one), a port chosen on the
// selection panel and the operator panel's timer ticked by hand.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "app/pinwork.h"
#include "app/state.h"
#include "bench/bench.h"
#include "panel/controls.h"
#include "platform/bus/bus_recorder.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/io/trace_port.h"
#include "platform/memory.h"
#include "platform/ui.h"
#include "platform/ui/panel/ui_engine.h"
#include "platform/ui/ui_testing.h"

namespace bus_scene {

// A fresh program state on a fresh bench: its BIOS words and its port behind every open, with
// no decorator on it.
inline void UseFreshBench() {
    App = ApplicationState{};
    bench::Board& board = bench::TheBoard();
    board.Reset();
    SetPhysicalMemorySource([&board](std::uint32_t a, void* d, std::size_t n, std::string*) {
        return board.ReadPhysical(a, d, n);
    });
    SetPortFactory([&board](std::uint16_t) {
        PortOpenResult r;
        r.port = bench::OpenBenchPort(board);
        return r;
    });
    SetPortDecorator(nullptr);
}

// Starts the program's panels on a fresh bench and chooses LPT1. With `recorder`, every port
// opened is recorded and every tick marked; with `tracePath`, traced as --trace does. False
// if a panel or the trace cannot be had.
inline bool Start(const std::shared_ptr<BusRecorder>& recorder, const std::string& tracePath = {}) {
    ui_testing::ResetEngine();
    ui_testing::SetPanelSearchDirs({PINWORK_RESOURCE_DIR});
    UseFreshBench();
    if (!tracePath.empty()) {
        std::string why;
        std::shared_ptr<VcdTrace> trace = OpenVcdTrace(tracePath, &why);
        if (!trace) return false;
        SetPortDecorator([trace](std::unique_ptr<PortBackend> inner) {
            return TracePort(std::move(inner), trace);
        });
    }
    ui::SetTimerTickObserver(nullptr);
    if (recorder) {
        AddPortDecorator(RecordWhileOn(recorder));
        ui::SetTimerTickObserver(MarkTicksWhileOn(recorder));
    }
    App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
    App.OperatorPanel = LoadPanel(0, "Pinwork.uir", 1);
    if (App.SelectionPanel < 0 || App.OperatorPanel < 0) return false;
    DisplayPanel(App.SelectionPanel);
    InizializeLptAddr();
    return ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0) && App.LptBase != 0;
}

// Ends the run: the port (and with it the trace file) is closed, the decorators dropped.
inline void Stop() {
    ClosePort();
    SetPortDecorator(nullptr);
    ui::SetTimerTickObserver(nullptr);
    ui_testing::ResetEngine();
}

inline void Tick() {
    ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
}

// Converter mode with the DAC following a slow sine around 1.25 V, one step per tick.
inline void SineTicks(int ticks, int first = 0) {
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    for (int i = first; i < first + ticks; ++i) {
        ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC,
                                     1.25 + 1.0 * std::sin(i * 2 * M_PI / 200.0));
        Tick();
    }
}

}  // namespace bus_scene
