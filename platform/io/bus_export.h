// Writing what the bus view shows to files.
#pragma once

#include <string>

#include "platform/io/bus_timeline.h"

// The accesses of `range` as a Value Change Dump in the line trace's own format (the same
// signals, one bus cycle of 1 us per access), made by replaying them through the trace.
// False, with the reason, when the file cannot be written.
bool WriteBusVcd(const BusTimeline& timeline, BusRange range, const std::string& path,
                 std::string* error);
// The chart's data (SamplesCsv) to `path`.
bool WriteBusCsv(const BusTimeline& timeline, const std::string& path, std::string* error);
