// The operator panel's ticks published (pinwork --publish), offscreen, with the real panel
// file on the bench. Run by run_mqtt_tests.sh, which starts the broker and a subscriber and
// gives the broker's URL in PINWORK_TEST_BROKER; the test writes the rows it expects, without
// their time, to the file named by PANEL_EXPECTED, for the script to compare with what
// arrived.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/state.h"
#include "bench/bench.h"
#include "cli/output.h"
#include "panel/controls.h"
#include "panel/operator.h"
#include "platform/io.h"
#include "platform/start/engine_options.h"
#include "platform/ui.h"
#include "support/recording_port.h"

namespace {

using pinwork_test::Access;

TEST(PanelPublish, EveryTickOfTheOperatorPanelReachesTheBrokerAsAMonitorRow) {
    const char* broker = std::getenv("PINWORK_TEST_BROKER");
    const char* expectedPath = std::getenv("PANEL_EXPECTED");
    if (broker == nullptr || expectedPath == nullptr) {
        GTEST_SKIP() << "SKIPPED: needs the broker started by run_mqtt_tests.sh "
                        "(PINWORK_TEST_BROKER, PANEL_EXPECTED)";
    }
    static int argc = 1;
    static char name[] = "panel_publish_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);

    // As pinwork takes them: the engine's options, then applying them starts the publisher.
    const ParsedOptions parsed = ParseEngineOptions({"--publish", broker}, false);
    ASSERT_EQ(parsed.error, "");
    std::string why;
    ASSERT_TRUE(ApplyEngineOptions(parsed.options, &why)) << why;

    const int panel = LoadPanel(0, "Pinwork.uir", 1);
    ASSERT_GT(panel, 0) << "Pinwork.uir must load from beside the test executable";
    auto log = pinwork_test::UseRecordingPort(bench::OpenBenchPort(bench::TheBoard()));
    App.OperatorPanel = panel;  // after the port: choosing one starts the state afresh

    std::ofstream expected(expectedPath);
    auto tick = [&] {
        log->Clear();
        ASSERT_EQ(Read(panel, OPERATOR_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0), 0);
        int control = -1;
        for (const auto& access : log->accesses) {
            if (access.kind == Access::kWriteControl) control = access.value;
        }
        double adc = 0.0;
        int busy = 0, ack = 0, paperEnd = 0, select = 0;
        ASSERT_EQ(GetCtrlVal(panel, OPERATOR_ADC, &adc), UI_OK);
        GetCtrlVal(panel, OPERATOR_STATUS_BUSY, &busy);
        GetCtrlVal(panel, OPERATOR_STATUS_ACK, &ack);
        GetCtrlVal(panel, OPERATOR_STATUS_PAPER_END, &paperEnd);
        GetCtrlVal(panel, OPERATOR_STATUS_SELECT, &select);
        expected << "\"adc_volts\":" << cli::FormatVolts(adc) << ",\"busy\":" << busy
                 << ",\"ack\":" << ack << ",\"paper_end\":" << paperEnd
                 << ",\"select\":" << select << ",\"control\":" << control << "\n";
    };
    ASSERT_EQ(SetCtrlVal(panel, OPERATOR_MODE, 1), UI_OK);
    for (double volts : {0.5, 1.0, 1.5, 2.0}) {
        bench::TheBoard().SetAdcInputVolts(volts);
        tick();
    }
    ASSERT_EQ(SetCtrlVal(panel, OPERATOR_CTRL_STROBE, 1), UI_OK);
    SetCtrlVal(panel, OPERATOR_CTRL_INIT, 1);
    tick();
    // Register mode: the row carries the reading the panel still shows.
    SetCtrlVal(panel, OPERATOR_MODE, 0);
    bench::TheBoard().SetAdcInputVolts(0.25);
    tick();
    expected.close();

    EXPECT_TRUE(FinishEngine(&why)) << why;
}

}  // namespace
