/*
 * Runs two panel texts through the program's own loading calls against a simulated board, plays a
 * fixed series of operator entries and timer ticks, and writes down what the operator and the port
 * would see. RunScenario sets up the board, port and files, loads the selection panel and then the
 * operator panel, and hands the script to Scenario, which adds lines to the run's record.
 * FirstDifference then compares two records line by line. The engine, App, the board and the
 * installed hooks are shared by the whole process, so runs must follow one another, and each
 * resets that state before and after.
 */
#include "panel_scenario.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "app/pinwork.h"
#include "app/state.h"
#include "bench/bench.h"
#include "panel/controls.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/memory.h"
#include "platform/ui.h"
#include "platform/ui/controls/timer_widget.h"
#include "platform/ui/controls/ui_control.h"
#include "platform/ui/ui_testing.h"
#include "support/recording_port.h"

namespace {

// Reads in binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// text, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spit(const QTemporaryDir& dir, const char* name, const std::string& text) {
    // The stream closes when the function returns, so the text is completely on disk before a
    // panel is loaded from it.
    std::ofstream out(dir.filePath(QString::fromLatin1(name)).toStdString(),
                      std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ValueText(const ui::CtrlValue& v) {
    char text[64];
    switch (v.index()) {
    case 0: std::snprintf(text, sizeof text, "int %d", std::get<int>(v)); break;
    case 1: std::snprintf(text, sizeof text, "uint8 %u", unsigned{std::get<std::uint8_t>(v)}); break;
    // 17 significant digits tell any two different doubles apart, so even a difference in the last
    // bit shows up in the record.
    default: std::snprintf(text, sizeof text, "double %.17g", std::get<double>(v)); break;
    }
    return text;
}

// A switch or an LED shows only on or off, whatever non-zero value it holds.
std::string Shown(const QWidget* w, const ui::UiControl* control) {
    const ui::CtrlValue v = control->heldValue();
    const std::string cls = w->metaObject()->className();
    if (cls == "PwSwitch" || cls == "PwLed") return std::get<int>(v) != 0 ? "on" : "off";
    return ValueText(v);
}

const PanelNeeds& NeedsOf(const char* file) {
    for (std::size_t i = 0; i < ProgramPanelNeedsCount; ++i) {
        if (std::string(ProgramPanelNeeds[i].fileName) == file) return ProgramPanelNeeds[i];
    }
    // A file name missing from the needs table is a mistake in the test itself, so it stops the
    // run at once.
    std::abort();
}

class Scenario {
public:
    explicit Scenario(ScenarioRun* run) : run_(run) {}

    void Note(const std::string& line) { run_->record.push_back(line); }

    QWidget* Widget(int panel, const char* name) {
        QWidget* root = ui_testing::PanelWidget(panel);
        return root == nullptr ? nullptr : root->findChild<QWidget*>(QString::fromLatin1(name));
    }

    // The operator's entry on the widget of that name, and what the widget holds after it.
    void Enter(int panel, const char* name, const ui::CtrlValue& value) {
        QWidget* w = Widget(panel, name);
        auto* control = dynamic_cast<ui::UiControl*>(w);
        std::string line = std::string("enter ") + name + " " + ValueText(value) + ": ";
        // The cast gives null both for a missing widget and for one that is no control. The value
        // must also have the field's exact type, which is why the script passes a uint8 for data
        // and a double for dac.
        if (control == nullptr || control->valueType() != ui::TypeOfValue(value)) {
            Note(line + "no such field");
            return;
        }
        // The entry comes first, so that the line gives what the field holds after the program has
        // reacted to it.
        control->operatorEntry(value);
        entered_.insert(name);
        Note(line + "holds " + Shown(w, control));
    }

    // Every control the program uses, as the operator sees it.
    void Panel(int panel, const char* file) {
        const PanelNeeds& needs = NeedsOf(file);
        QWidget* root = ui_testing::PanelWidget(panel);
        Note(std::string(file) + (root != nullptr && root->isVisible() ? " shown" : " hidden"));
        // Goes by the needs table, not by the widgets in the file, so the lines keep their order
        // when a file moves its widgets, and widgets the program does not need are left out.
        for (std::size_t i = 0; i < needs.controlCount; ++i) {
            const ControlNeed& need = needs.controls[i];
            QWidget* w = Widget(panel, need.widget);
            auto* control = dynamic_cast<ui::UiControl*>(w);
            std::string line = std::string("  ") + need.widget + ": ";
            if (control == nullptr) {
                Note(line + "absent");
                continue;
            }
            // What the operator enters is the operator's until entered: its value in the
            // file is the file's to choose.
            // So is what the program writes until it has written it.
            const bool shown = kInputs.count(need.widget) == 0 && kWritten.count(need.widget) == 0;
            // For example, dac gives only its visibility and state until the script has entered
            // 1.25; from then on its value is recorded too. lpt1Address is in neither set, so its
            // value counts from the start.
            if (need.valueType != VALUE_NONE &&
                (shown || entered_.count(need.widget) != 0 || written_.count(need.widget) != 0)) {
                line += Shown(w, control);
            }
            if (auto* timer = dynamic_cast<PwTimer*>(w)) {
                line += timer->timerEnabled() ? " ticking" : " stopped";
            } else {
                // Qt reports a widget as hidden or disabled when one of its parents is, so a
                // change to a container shows up here as well.
                line += w->isVisible() ? " shown" : " hidden";
                line += w->isEnabled() ? " enabled" : " dimmed";
            }
            // The data field's maximum and digit count follow the mode; every other range is
            // the file's to choose, within what the program needs.
            if (std::string(need.widget) == "data") {
                for (const char* p : {"maximum", "digits"}) {
                    line += std::string(" ") + p + " " + w->property(p).toString().toStdString();
                }
            }
            Note(line);
        }
    }

    // The program has written these controls.
    void Written(std::initializer_list<const char*> names) {
        for (const char* n : names) written_.insert(n);
    }

    // A tick of every timer that runs, as the event loop would deliver it.
    void Tick(int panel) {
        QWidget* root = ui_testing::PanelWidget(panel);
        int ticked = 0;
        // Timers are found by type, not by name, and ticked directly, without waiting for their
        // interval. The count goes into the record, so an added or stopped timer makes a
        // difference. The panel must be loaded, as root is not tested.
        for (PwTimer* timer : root->findChildren<PwTimer*>()) {
            if (timer->timerEnabled()) {
                timer->tick();
                ++ticked;
            }
        }
        Note("tick of " + std::to_string(ticked) + " timer(s)");
    }

private:
    inline static const std::set<std::string> kInputs = {
        "port", "data", "controlPinLevels", "statusPinLevels", "strobe", "autoFeed", "init",
        "selectIn", "dac", "mode"};
    inline static const std::set<std::string> kWritten = {
        "select", "paperEnd", "ack", "busy", "adc"};
    // Not owned; the run must outlive the scenario that writes to it.
    ScenarioRun* run_;
    std::set<std::string> entered_;
    std::set<std::string> written_;
};

}  // namespace

std::string ShippedSelection() { return Slurp(PINWORK_RESOURCE_DIR "/RavididedAzoz.uir"); }
std::string ShippedOperator() { return Slurp(PINWORK_RESOURCE_DIR "/Pinwork.uir"); }

ScenarioRun RunScenario(const std::string& selectionXml, const std::string& operatorXml) {
    ScenarioRun run;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        // The text has no line end, so the tests that count one line per refusal fail on it and do
        // not take it for a refused panel.
        run.refusal = "no temporary directory";
        return run;
    }
    Spit(dir, "RavididedAzoz.uir", selectionXml);
    Spit(dir, "Pinwork.uir", operatorXml);

    ui_testing::ResetEngine();
    App = ApplicationState{};
    bench::Board& board = bench::TheBoard();
    board.Reset();
    board.SetStatusPin(10, true);   // ACK
    board.SetStatusPin(12, true);   // PAPER END
    SetPhysicalMemorySource([&board](std::uint32_t address, void* dest, std::size_t count,
                                     std::string*) {
        return board.ReadPhysical(address, dest, count);
    });
    auto log = std::make_shared<pinwork_test::PortLog>();
    // The log is shared by value, so it lives as long as the factory does. Each port opened writes
    // to the same log, which keeps all accesses in one sequence.
    SetPortFactory([log, &board](std::uint16_t) {
        PortOpenResult result;
        result.port = std::make_unique<pinwork_test::RecordingPort>(log, bench::OpenBenchPort(board));
        return result;
    });
    std::vector<std::string> popups;
    ui_testing::SetPopupRecorder([&popups](const std::string& title, const std::string& text) {
        popups.push_back(title + " / " + text);
    });
    ui_testing::SetPanelSearchDirs({dir.path().toStdString()});

    // The loads, as the program makes them.
    ::testing::internal::CaptureStderr();
    // The operator panel is loaded only after the selection panel was taken, so a refused
    // selection panel leaves just its own message.
    App.SelectionPanel = LoadPanel(0, "RavididedAzoz.uir", 1);
    if (App.SelectionPanel > 0) {
        DisplayPanel(App.SelectionPanel);
        InizializeLptAddr();
        App.OperatorPanel = LoadPanel(0, "Pinwork.uir", 1);
    }
    // The capture ends before the script starts, so the refusal covers the loads alone.
    run.refusal = ::testing::internal::GetCapturedStderr();
    run.loaded = App.SelectionPanel > 0 && App.OperatorPanel > 0;

    if (run.loaded) {
        Scenario s(&run);
        s.Panel(App.SelectionPanel, "RavididedAzoz.uir");
        s.Enter(App.SelectionPanel, "port", 0);   // LPT1
        for (const std::string& p : popups) s.Note("pop-up " + p);
        char title[100] = {};
        GetPanelAttribute(App.OperatorPanel, ATTR_TITLE, title, sizeof title);
        s.Note(std::string("title ") + title);
        s.Panel(App.SelectionPanel, "RavididedAzoz.uir");
        s.Panel(App.OperatorPanel, "Pinwork.uir");

        s.Enter(App.OperatorPanel, "data", std::uint8_t{0xA5});
        s.Enter(App.OperatorPanel, "strobe", 1);
        s.Enter(App.OperatorPanel, "autoFeed", 0);
        s.Enter(App.OperatorPanel, "init", 1);
        s.Enter(App.OperatorPanel, "selectIn", 0);
        s.Enter(App.OperatorPanel, "controlPinLevels", 1);
        s.Enter(App.OperatorPanel, "statusPinLevels", 0);
        s.Tick(App.OperatorPanel);
        s.Tick(App.OperatorPanel);
        // Marked only after the ticks, when the program has set the LEDs. Marked earlier, the
        // values from the file would enter the record, and those may differ freely.
        s.Written({"select", "paperEnd", "ack", "busy"});
        s.Panel(App.OperatorPanel, "Pinwork.uir");

        s.Enter(App.OperatorPanel, "mode", 1);
        // Recorded before the next tick, so that what the change of mode alone does to the
        // controls is visible.
        s.Panel(App.OperatorPanel, "Pinwork.uir");
        s.Enter(App.OperatorPanel, "dac", 1.25);
        s.Enter(App.OperatorPanel, "statusPinLevels", 1);
        s.Enter(App.OperatorPanel, "selectIn", 1);
        // The first tick sends the set point to the DAC and the later ones read it back: 1.25 V
        // becomes code 2047, and 2047 x 2.5 / 4096 gives the reading 1.2493896484375.
        s.Tick(App.OperatorPanel);
        s.Tick(App.OperatorPanel);
        s.Tick(App.OperatorPanel);
        s.Written({"adc"});
        s.Written({"select", "paperEnd", "ack", "busy"});
        s.Panel(App.OperatorPanel, "Pinwork.uir");

        std::ostringstream traffic;
        for (const pinwork_test::PortAccess& a : log->accesses) traffic << a << "; ";
        s.Note("port: " + traffic.str());
        s.Note("DAC code " + std::to_string(board.dacCode()));
        // The pop-ups noted after the port entry would otherwise be recorded a second time by the
        // loop after the closing.
        popups.clear();

        // The operator closes the operator panel: the event loop ends at once, or is ended
        // here after half a second.
        const int panel = App.OperatorPanel;
        QObject thisRun;   // its timers go with it
        QTimer::singleShot(0, &thisRun, [panel] { ui_testing::PressCloseButton(panel); });
        // The exit code 99 differs from the 0 of a normal close, so a panel whose close button no
        // longer ends the loop gives a different line and does not hang the test.
        QTimer::singleShot(500, &thisRun, [] { QuitUserInterface(99); });
        s.Note("closing ends the event loop with " + std::to_string(RunUserInterface()));
        for (const std::string& p : popups) s.Note("pop-up " + p);
    }
    // Stands outside the branch so that it also runs after a refused load, and the next run does
    // not inherit panels, an open port or program state.
    ui_testing::ResetEngine();
    ClosePort();
    App = ApplicationState{};
    SetPhysicalMemorySource(nullptr);
    return run;
}

std::string FirstDifference(const ScenarioRun& shipped, const ScenarioRun& run) {
    // Goes to the longer length, and a missing line reads as (nothing), so a record that merely
    // stops early is a difference too. Only the records are compared; callers check loaded first.
    const std::size_t n = std::max(shipped.record.size(), run.record.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string a = i < shipped.record.size() ? shipped.record[i] : "(nothing)";
        const std::string b = i < run.record.size() ? run.record[i] : "(nothing)";
        if (a != b) return "shipped: " + a + "\n   this: " + b;
    }
    return {};
}
