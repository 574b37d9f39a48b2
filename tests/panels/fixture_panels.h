// Small panel files for the engine's tests, and the callbacks they name.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>

// Control numbers of the fixture panel.
enum {
    FIX_COUNT = 1,     // PwNumeric, int, 0..100, callback Record
    FIX_BYTE = 2,      // PwNumeric, uint8, base 2, 8 digits
    FIX_VOLTS = 3,     // PwRealNumeric, -10..10 V, callback Record
    FIX_SWITCH = 4,    // PwSwitch, callback Record
    FIX_LED = 5,       // PwLed
    FIX_CHOOSER = 6,   // PwChooser, items A B C, nothing chosen; callback Record
    FIX_TIMER = 7,     // PwTimer, 10 ms, disabled; callback StopOnTick
    FIX_OTHER = 8,     // PwNumeric, int; callback Nested (sets FIX_COUNT as the operator)
};

// What the fixture callbacks saw, in order.
struct Seen {
    int panel;
    int control;   // -1 for the panel callback
    int event;
    bool operator==(const Seen&) const = default;
};
extern std::vector<Seen> g_seen;

// The full fixture panel (panel callback RecordPanel).
std::string FixturePanelXml();
// A panel file with `widgets` (XML of widgets in a vertical layout) and, where given, the
// panel callback and extra <customwidgets> entries.
std::string PanelXml(const std::string& widgets, const std::string& panelCallback = "",
                     const std::string& customWidgets = "");

// Writes `text` to `name` in `dir`; returns the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& text);

// Loads the fixture panel (hidden) for each test; discards every panel afterwards.
class FixturePanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows the panel and makes its window the active one, so that focus can move.
    void ShowActive();

    QTemporaryDir dir_;
    int panel_ = -1;
};
