// Renders the two real panels on the bench to PNG files, the way a person would see them:
// the selection panel after start-up, and the operator panel in register mode and in
// converter mode after a few timer ticks. Each picture has the window title above it.
//   render_panels OUTDIR
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "app/pinwork.h"
#include "app/state.h"
#include "bench/bench.h"
#include "bench/ui/bench_panel.h"
#include "panel/controls.h"
#include "platform/io/port_backend.h"
#include "platform/memory.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

bool SaveWidget(QWidget* w, const QString& path) {
    const QImage body = w->grab().toImage();
    const int band = w->fontMetrics().height() + 12;
    QImage out(body.width(), body.height() + band, QImage::Format_ARGB32);
    out.fill(QColor(0x3c, 0x3f, 0x41));
    QPainter p(&out);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, out.width(), band), Qt::AlignCenter, w->windowTitle());
    p.drawImage(0, band, body);
    p.end();
    const bool ok = out.save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), out.width(),
                out.height());
    return ok;
}

bool Save(int panel, const QString& path) { return SaveWidget(ui_testing::PanelWidget(panel), path); }

void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
        ui_testing::FireTimerTick(App.OperatorPanel, OPERATOR_TIMER);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_panels OUTDIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    ui_testing::Application();
    RegisterProgramTables();
    bench::Board& board = bench::TheBoard();
    SetPhysicalMemorySource([&board](std::uint32_t a, void* d, std::size_t n, std::string*) {
        return board.ReadPhysical(a, d, n);
    });
    SetPortFactory([&board](std::uint16_t) {
        PortOpenResult r;
        r.port = bench::OpenBenchPort(board);
        return r;
    });
    ui_testing::SetPanelSearchDirs({PINWORK_RESOURCE_DIR});

    App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
    App.OperatorPanel = LoadPanel(0, "Pinwork.uir", 1);
    if (App.SelectionPanel < 0 || App.OperatorPanel < 0) {
        return 1;
    }
    DisplayPanel(App.SelectionPanel);
    InizializeLptAddr();
    bool ok = Save(App.SelectionPanel, outDir + "/selection.png");

    ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0);
    board.SetStatusPin(10, true);   // ACK
    board.SetStatusPin(13, true);   // SELECT
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DATA, std::uint8_t{0xA5});
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_CTRL_INIT, 1);
    Ticks(2);
    ok = Save(App.OperatorPanel, outDir + "/operator_register.png") && ok;

    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, 1.25);
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_STATUS_PIN_LEVELS, 1);
    Ticks(3);
    ok = Save(App.OperatorPanel, outDir + "/operator_converter.png") && ok;

    // Converter mode with a four-bit data value and an ADC that never answers.
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DATA, std::uint8_t{0x05});
    board.SetAdcFault(bench::AdcFault::kDead);
    Ticks(2);
    ok = Save(App.OperatorPanel, outDir + "/operator_adc_dead.png") && ok;
    board.SetAdcFault(bench::AdcFault::kNone);

    // The bench window beside them, as the bench run shows it.
    QWidget* benchPanel = bench::CreateBenchPanel(board);
    benchPanel->show();
    bench::RefreshBenchPanel(benchPanel);
    ok = SaveWidget(benchPanel, outDir + "/bench.png") && ok;
    delete benchPanel;

    // A bench whose BIOS records no LPT2: its address is dimmed.
    ui_testing::ResetEngine();
    ui_testing::SetPanelSearchDirs({PINWORK_RESOURCE_DIR});
    App = ApplicationState{};
    board.SetBiosWord(0x40A, 0);
    App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
    DisplayPanel(App.SelectionPanel);
    InizializeLptAddr();
    ok = Save(App.SelectionPanel, outDir + "/selection_no_lpt2.png") && ok;
    return ok ? 0 : 1;
}
