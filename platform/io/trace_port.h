// The line trace: a Value Change Dump of every line of the chosen port, written as the
// program runs, readable by GTKWave, PulseView and sigrok-cli.
//
// One 1-bit signal per line, named after its use. The values are register bits as the
// program wrote and read them, not connector levels: status BUSY and control STROBE,
// AUTOFEED and SELECT IN are inverted between register and pin. Every port access is one
// bus cycle of 1 us, so the time axis shows the bus as a real port paces it.
#pragma once

#include <memory>
#include <string>

#include "platform/io/port_backend.h"

class VcdTrace;

// Creates the trace file. Null, with the reason in *error, when it cannot be created. The
// file is complete (a final timestamp after the last change) when the last owner lets go.
std::shared_ptr<VcdTrace> OpenVcdTrace(const std::string& path, std::string* error);

// Wraps a backend so that every access through it is traced.
std::unique_ptr<PortBackend> TracePort(std::unique_ptr<PortBackend> inner,
                                       std::shared_ptr<VcdTrace> trace);
