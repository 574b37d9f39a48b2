// The two panel files at work on the bench, as the program uses them: both loaded the way
// the program loads them, LPT1 chosen on the selection panel, two register-mode ticks, the
// mode switched, three converter-mode ticks, the operator panel closed. What the operator
// does is done on the widgets the operator sees (found by their names in the file), never
// through the control numbers, and what is recorded is what the operator and the port see:
// each control's value, whether it is shown and enabled, the pop-ups, the title, every port
// access and whether closing the panel ends the program.
#pragma once

#include <string>
#include <vector>

struct ScenarioRun {
    bool loaded = false;
    std::string refusal;              // stderr of the loads when a file was refused
    std::vector<std::string> record;  // one observation a line
};

ScenarioRun RunScenario(const std::string& selectionXml, const std::string& operatorXml);

// The shipped panel files' text.
std::string ShippedSelection();
std::string ShippedOperator();

// The first line where `run` differs from `shipped`, or empty when it does not.
std::string FirstDifference(const ScenarioRun& shipped, const ScenarioRun& run);
