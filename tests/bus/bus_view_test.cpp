// The bus view on the bench with the real panel files, offscreen: it changes none of the
// program's port traffic, shows the last tick decoded, opens with Ctrl+L from every window,
// and each of its controls has a name and works from the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "backends/temp_dir.h"
#include "bench/ui/bench_panel.h"
#include "bus_scene.h"
#include "bus_view_fixture.h"
#include "platform/bus/ui/bus_chart_widget.h"
#include "platform/bus/ui/bus_view.h"
#include "platform/bus/ui/bus_wave_widget.h"

namespace {

using bus_view_test::BusViewTest;
using bus_view_test::Slurp;

// The same operations with the view: absent, closed, and open and redrawn after every tick.
TEST(BusViewTraffic, TheTraceIsTheSameWithAndWithoutTheWindowOpen) {
    ui_testing::Application();
    TempDir dir;
    std::string traces[3];
    for (int run = 0; run < 3; ++run) {
        traces[run] = (dir.path() / ("run" + std::to_string(run) + ".vcd")).string();
        // Run 0 leaves both the recorder and the view null, which gives the baseline trace. Run 1
        // builds a view that is never shown, and run 2 shows it. Uses of the view and the recorder
        // below are therefore guarded by the run number.
        auto recorder = run == 0 ? nullptr : std::make_shared<BusRecorder>();
        auto view = run == 0 ? nullptr : std::make_unique<ui::BusView>(recorder);
        ASSERT_TRUE(bus_scene::Start(recorder, traces[run]));
        if (run == 2) view->show();
        auto refresh = [&] {
            if (run == 2) view->Refresh();
        };
        // The second argument moves with i, so the ticks do not all start from the same point of
        // the sine and the traces compare varied port words.
        for (int i = 0; i < 20; ++i) {
            bus_scene::SineTicks(1, i * 7);
            refresh();
        }
        // Conversions that time out belong in the comparison too: their long polling is port
        // traffic that an open view must not alter.
        bench::TheBoard().SetAdcFault(bench::AdcFault::kDead);
        for (int i = 0; i < 3; ++i) {
            bus_scene::SineTicks(1, i);
            refresh();
        }
        bench::TheBoard().SetAdcFault(bench::AdcFault::kNone);
        ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 0);
        for (int i = 0; i < 5; ++i) {
            bus_scene::Tick();
            refresh();
        }
        if (run == 2) {
            // Two frames a tick, one DAC and one ADC: 20 good ticks and 3 with the dead ADC make
            // 23 * 2 = 46. A timed-out conversion still counts as a sample, while the five ticks
            // in mode 0 add none.
            EXPECT_EQ(view->timeline().samples().size(), 46u) << "the open view decoded nothing";
        }
        if (run == 1) {
            EXPECT_EQ(recorder->end(), 0u) << "a closed view recorded";
        }
        bus_scene::Stop();
    }
    const std::string plain = Slurp(traces[0]);
    // Slurp returns an empty string for a file it cannot open, so three missing traces would
    // compare equal. The size check rules that out before the comparisons.
    EXPECT_GT(plain.size(), 10000u);
    EXPECT_EQ(Slurp(traces[1]), plain);
    EXPECT_EQ(Slurp(traces[2]), plain);
}

// The fixture builds the view on the recorder but does not show it, so the first ticks run with a
// view that exists and is hidden.
TEST_F(BusViewTest, RecordsOnlyWhileShown) {
    bus_scene::SineTicks(2);
    EXPECT_FALSE(recorder_->recording());
    EXPECT_EQ(recorder_->end(), 0u);
    view_->show();
    bus_scene::SineTicks(2);
    const std::uint64_t recorded = recorder_->end();
    EXPECT_GT(recorded, 100u);
    view_->hide();
    bus_scene::SineTicks(2);
    // The end is a running position, not a count for one session: hiding the view leaves it where
    // it was, and the next session goes on from there.
    EXPECT_EQ(recorder_->end(), recorded);
    // Open again: a fresh start, not the earlier session joined across the gap.
    view_->show();
    bus_scene::SineTicks(1);
    view_->Refresh();
    // The new session's first access has the number at which the old one ended. One tick gives 2
    // samples; the two ticks recorded before the gap would have brought 4 more.
    EXPECT_EQ(view_->timeline().keptBegin(), recorded);
    EXPECT_EQ(view_->timeline().samples().size(), 2u);
}

TEST_F(BusViewTest, ShowsTheLastTickWithItsWordsAndDescribesThem) {
    view_->show();
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_DAC, 1.0);
    for (int i = 0; i < 3; ++i) bus_scene::Tick();
    view_->Refresh();
    // The shown range starts at the access where the last tick was marked and runs to the end of
    // the recording, so the two earlier ticks are left out.
    EXPECT_EQ(view_->shown().begin, recorder_->ticks().back().seq);
    EXPECT_EQ(view_->shown().end, recorder_->end());
    const std::string dac = DescribeFrame(view_->timeline().Latest(BusConverter::kDac)->frame);
    const std::string adc = DescribeFrame(view_->timeline().Latest(BusConverter::kAdc)->frame);
    // 1.0 V falls between two converter steps, so the word is the step just below: 0x666 = 6 * 256
    // + 6 * 16 + 6 = 1638, or 0.99976 V. The readouts round this to four places, 0.9998 V.
    EXPECT_EQ(dac, "DAC 0x666 = 1638 = 0.99976 V");
    // Just the beginning is compared, because the text goes on with how long the conversion took,
    // which this test does not fix.
    EXPECT_EQ(adc.rfind("ADC 0x666 = 1638 = 0.99976 V, ready after ", 0), 0u) << adc;
    const QString wave = view_->wave()->accessibleDescription();
    EXPECT_TRUE(wave.contains(QString::fromStdString(dac))) << wave.toStdString();
    EXPECT_TRUE(wave.contains(QString::fromStdString(adc))) << wave.toStdString();
    EXPECT_TRUE(view_->chart()->accessibleDescription().contains(QString::fromStdString(adc)));
    EXPECT_EQ(Label("DAC volts now"), "DAC\n0.9998 V");
    EXPECT_EQ(Label("ADC volts now"), "ADC\n0.9998 V");

    bench::TheBoard().SetAdcFault(bench::AdcFault::kDead);
    bus_scene::Tick();
    view_->Refresh();
    const std::string timeout = DescribeFrame(view_->timeline().Latest(BusConverter::kAdc)->frame);
    EXPECT_EQ(timeout, "ADC time-out after 1001 polls");
    EXPECT_TRUE(view_->wave()->accessibleDescription().contains(QString::fromStdString(timeout)));
    // After a time-out the readout must drop the earlier 0.9998 V, or an old measurement would
    // pass for the present one.
    EXPECT_EQ(Label("ADC volts now"), "ADC\ntime-out");
}

TEST_F(BusViewTest, WithoutFramesItShowsTheLastAccessesAsSet) {
    view_->show();
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 0);
    // The ticks must leave at least as many accesses as the spin box asks for, since the shown
    // range cannot be longer than what was recorded.
    for (int i = 0; i < 60; ++i) bus_scene::Tick();
    view_->Refresh();
    QSpinBox* accesses = Spin("Accesses shown");
    ASSERT_NE(accesses, nullptr);
    EXPECT_EQ(view_->shown().size(), static_cast<std::uint64_t>(accesses->value()));
    accesses->setValue(40);
    // There is no Refresh between setting the spin box and this check: the new value has to change
    // the shown range by itself.
    EXPECT_EQ(view_->shown().size(), 40u);
    EXPECT_EQ(view_->shown().end, recorder_->end());
    // The label says how many, then from where to where (the end is one past the last).
    const std::uint64_t end = view_->shown().end;
    EXPECT_EQ(ShownLabel(), "Last 40 accesses: " + std::to_string(end - 40) + " to " +
                                std::to_string(end));
}

TEST_F(BusViewTest, TheLabelOfALastTickSaysFromWhereToWhere) {
    view_->show();
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    for (int i = 0; i < 3; ++i) bus_scene::Tick();
    view_->Refresh();
    // The wording of the label depends on this flag: a range that is not a tick reads "Last N
    // accesses" instead. Stopping here keeps a wrong kind of range from showing up as a mere text
    // mismatch.
    ASSERT_TRUE(view_->shown().tick);
    EXPECT_EQ(ShownLabel(), "Last tick: accesses " + std::to_string(view_->shown().begin) +
                                " to " + std::to_string(view_->shown().end));
}

TEST_F(BusViewTest, PauseFreezesTheViewAndResumeCatchesUp) {
    view_->show();
    bus_scene::SineTicks(2);
    view_->Refresh();
    const std::size_t before = view_->timeline().samples().size();
    view_->SetPaused(true);
    bus_scene::SineTicks(3);
    view_->Refresh();
    EXPECT_EQ(view_->timeline().samples().size(), before);
    view_->SetPaused(false);
    // Recording went on during the pause and just the view stood still. Resuming takes in the 3
    // missed ticks at 2 samples each, hence 6 more, without a call to Refresh.
    EXPECT_EQ(view_->timeline().samples().size(), before + 6);
}

TEST_F(BusViewTest, CtrlLOnEveryWindowOpensIt) {
    // The bench window is up before the shortcut is installed, the operator panel is shown
    // after: both get it.
    std::unique_ptr<QWidget> bench(bench::CreateBenchPanel(bench::TheBoard()));
    bench->show();
    // Hidden first, so that the DisplayPanel after the installation really shows the panel anew
    // and tests a window that appears late.
    HidePanel(App.OperatorPanel);
    ui::InstallBusViewShortcut(view_.get());
    DisplayPanel(App.OperatorPanel);
    for (QWidget* window : {ui_testing::PanelWidget(App.OperatorPanel), bench.get()}) {
        // Hidden again for each window, otherwise the view opened from the first window would make
        // the check pass for the second.
        view_->hide();
        window->activateWindow();
        // Shortcuts go to the active window, and activation comes through the event loop, so the
        // key is sent once it has taken effect.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        EXPECT_TRUE(view_->isVisible()) << window->windowTitle().toStdString();
    }
}

// The program builds its bus view only when Ctrl+L first asks for it, and shows that same one
// each time after.
TEST_F(BusViewTest, CtrlLAsksForTheViewOnlyWhenPressed) {
    int asked = 0;
    ui::BusView* view = view_.get();
    // The callback holds references to asked and view. The installer is declared after them and so
    // destroyed before them, and it is gone before TearDown deletes the view.
    std::unique_ptr<QObject> installer(ui::InstallBusViewShortcut([&] {
        ++asked;
        return view;
    }));
    QWidget* panel = ui_testing::PanelWidget(App.OperatorPanel);
    DisplayPanel(App.OperatorPanel);
    view_->hide();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    EXPECT_EQ(asked, 0) << "asked for before any key";
    QTest::keyClick(panel, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(view_->isVisible());
    view_->hide();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_L, Qt::ControlModifier);
    // The callback is asked again at the second press, so its result is not kept: whoever supplies
    // it must return the same view each time to avoid a second window.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(view_->isVisible());
}

// The four readouts that take the focus say their value, not only what they are: a screen
// reader speaks a focused label by its name, and reads its text as drawn.
TEST_F(BusViewTest, TheReadoutsThatTakeTheFocusSayTheirValue) {
    view_->show();
    ui_testing::OperatorSetValue(App.OperatorPanel, OPERATOR_MODE, 1);
    for (int i = 0; i < 2; ++i) bus_scene::Tick();
    view_->Refresh();
    std::vector<std::string> names;
    for (QLabel* l : view_->findChildren<QLabel*>()) {
        // Strong focus picks out the readouts reached by Tab or click; plain captions are passed
        // over.
        if (l->focusPolicy() != Qt::StrongFocus) continue;
        names.push_back(l->accessibleName().toStdString());
        SCOPED_TRACE(names.back());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(l);
        QString flat = l->text();
        // The label is drawn on two lines but spoken on one: "DAC\n0.0000 V" gives the name "DAC
        // volts now: DAC 0.0000 V". The value and the text interface keep the line break.
        flat.replace('\n', ' ');
        EXPECT_EQ(a->text(QAccessible::Name), l->accessibleName() + ": " + flat);
        EXPECT_EQ(a->text(QAccessible::Value), l->text());
        // An assertion rather than an expectation, since the next line goes through this pointer.
        ASSERT_NE(a->textInterface(), nullptr);
        EXPECT_EQ(a->textInterface()->text(0, -1), l->text());
        EXPECT_TRUE(a->state().readOnly);
        EXPECT_EQ(a->editableTextInterface(), nullptr);
    }
    // findChildren returns the labels in the order of the widget tree; sorting keeps the check
    // independent of the layout.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ADC volts now", "DAC volts now",
                                               "Latest ADC frame", "Latest DAC frame"}));
    EXPECT_EQ(Label("DAC volts now"), "DAC\n0.0000 V");
}

TEST_F(BusViewTest, EveryControlHasANameAndTakesTheKeyboard) {
    view_->show();
    int controls = 0;
    for (QWidget* w : view_->findChildren<QWidget*>()) {
        // The two plots are matched by pointer as they are neither buttons nor spin boxes. The
        // line edits inside the spin boxes fail all four tests and are not counted twice.
        const bool control = qobject_cast<QAbstractButton*>(w) != nullptr ||
                             qobject_cast<QAbstractSpinBox*>(w) != nullptr || w == view_->wave() ||
                             w == view_->chart();
        if (!control) continue;
        ++controls;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->accessibleName().toStdString();
    }
    // The exact count also keeps the loop from passing with nothing found; a control added to the
    // view has to be counted here.
    EXPECT_EQ(controls, 11);  // 3 zoom, 1 pause, 3 export buttons; 2 spin boxes; 2 plots
}

TEST_F(BusViewTest, TheKeyboardZoomsAndScrollsTheWaveform) {
    view_->resize(1000, 800);
    view_->show();
    bus_scene::SineTicks(3);
    view_->Refresh();
    BusWaveWidget* wave = view_->wave();
    const BusRange shown = view_->shown();
    EXPECT_EQ(wave->Visible().begin, shown.begin);
    EXPECT_EQ(wave->Visible().end, shown.end);
    // The scale at which the whole range fits the widget, kept as the reference for the zoom
    // checks below.
    const double fitted = wave->pixelsPerAccess();
    QTest::keyClick(wave, Qt::Key_Plus);
    QTest::keyClick(wave, Qt::Key_Plus);
    // Each press doubles the scale, so two give 2 * 2 = 4 times the fitted one.
    EXPECT_DOUBLE_EQ(wave->pixelsPerAccess(), 4 * fitted);
    // At four times the scale about a quarter of the range is visible; a third leaves room for
    // accesses partly cut at the edges.
    EXPECT_LT(wave->Visible().size(), shown.size() / 3);
    QTest::keyClick(wave, Qt::Key_End);
    EXPECT_EQ(wave->Visible().end, shown.end);
    QTest::keyClick(wave, Qt::Key_Home);
    EXPECT_EQ(wave->Visible().begin, shown.begin);
    // Sent right after Home, with the view at the very start, so any scroll to the right must
    // raise the first visible access.
    QTest::keyClick(wave, Qt::Key_Right);
    EXPECT_GT(wave->Visible().begin, shown.begin);
    QTest::keyClick(wave, Qt::Key_0);
    EXPECT_DOUBLE_EQ(wave->pixelsPerAccess(), fitted);
    QTest::keyClick(wave, Qt::Key_Minus);  // never out beyond the whole range
    EXPECT_DOUBLE_EQ(wave->pixelsPerAccess(), fitted);
}

}  // namespace
