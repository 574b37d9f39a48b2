// Writing what the bus view shows to files.
//
// An export either leaves the whole file under its name or reports why it could not: it is
// written to a new file beside the target and renamed over it once every byte is written,
// flushed to the disk and closed, so that a full disk, a size limit or a refused directory
// never leaves a cut-off file that reads as complete (an earlier file of that name is left
// as it was). A target that is no regular file (a device, a pipe) is written in place. Each
// failure names the target and the reason of the call that failed ("No space left on
// device", "File too large", "Permission denied").
#pragma once

#include <string>
#include <string_view>

#include "platform/bus/bus_timeline.h"

// The accesses of `range` as a Value Change Dump in the line trace's own format (the same
// signals, one bus cycle of 1 us per access), made by replaying them through the trace.
// False, with the reason, when the file cannot be written.
bool WriteBusVcd(const BusTimeline& timeline, BusRange range, const std::string& path,
                 std::string* error);
// The chart's data (SamplesCsv) to `path`.
bool WriteBusCsv(const BusTimeline& timeline, const std::string& path, std::string* error);
// Any export's bytes (the window's picture) to `path`, as above.
bool WriteExportFile(const std::string& path, std::string_view bytes, std::string* error);
