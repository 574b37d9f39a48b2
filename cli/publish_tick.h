// The operator panel's ticks to the broker (pinwork --publish): each tick as the row that
// pinwork-cli monitor --format json writes, from the same formatter, so that a dashboard
// reads both programs alike.
#pragma once

#include <cstdint>

// True when the run publishes (--publish): only then does a tick hand its readings over.
bool PanelTicksPublished();
// One tick: the ADC reading the panel shows (in register mode the last one read), the status
// byte as ReadSppStatus returned it, the byte written to the control register. The row's
// time is counted from the first tick published. Never waits on the network.
void PublishPanelTick(double adcVolts, std::uint8_t status, std::uint8_t control);
