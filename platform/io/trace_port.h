// The line trace: a Value Change Dump of every line of the chosen port, written as the
// program runs, readable by GTKWave, PulseView and sigrok-cli.
//
// One 1-bit signal per line, named after its use. The values are register bits as the
// program wrote and read them, not connector levels: status BUSY and control STROBE,
// AUTOFEED and SELECT IN are inverted between register and pin. By default every port access
// is one bus cycle of 1 us, so the time axis shows the bus as a real port paces it; with the
// wall clock each access is stamped with the time since the trace began.
//
// The dump goes through one buffer, written out when it fills, when the program is about to
// wait (FlushVcdTrace), at least every half second while the port is busy, and at the end,
// so that a run killed outright loses at most its last second. With the access clock it is
// formatted and written by a thread of the trace's own, beside the program's accesses.
#pragma once

#include <memory>
#include <string>

#include "platform/io/port_backend.h"

class VcdTrace;

enum class TraceClock {
    kAccess,  // one access per microsecond
    kWall,    // microseconds of the monotonic clock since the trace began, strictly increasing
};

// Creates the trace file, locked against a second trace into it before anything in it is
// changed. Null, with the reason in *error, when it cannot be created, is held by another
// trace, or its first lines cannot be written. The file is complete (a final timestamp after
// the last change) when the last owner lets go.
std::shared_ptr<VcdTrace> OpenVcdTrace(const std::string& path, std::string* error,
                                       TraceClock clock = TraceClock::kAccess);

// Wraps a backend so that every access through it is traced.
std::unique_ptr<PortBackend> TracePort(std::unique_ptr<PortBackend> inner,
                                       std::shared_ptr<VcdTrace> trace);

// Writes out what the buffer holds (the program is about to wait for something).
void FlushVcdTrace(VcdTrace& trace);

// The first fault in writing the file ("cannot write the trace file F: reason"), empty while
// there is none. After a fault nothing more is written.
std::string VcdTraceFault(const VcdTrace& trace);

// Completes and closes the file now, as the last owner letting go would; accesses after it are
// not traced. The fault of the whole run, empty when every byte was written.
std::string EndVcdTrace(VcdTrace& trace);
