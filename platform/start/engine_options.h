// The engine's own start-up options, shared by the panel program and the command-line tool.
//
// The program reads none of its command line: it hands it to the engine, which takes these
// options the way a GUI toolkit takes its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/option_table.h"
#include "platform/core/option_values.h"
#include "platform/io/kernel_ports.h"
#include "platform/io/machine_ports.h"
#include "platform/memory.h"
#include "platform/net/publish_options.h"
#include "platform/start/backend_plugin.h"

struct EngineOptions {
    PortBackendKind backend = PortBackendKind::kPpdev;
    std::string plugin;                       // with kPlugin: the option that chose it
    std::shared_ptr<const BackendSettings> pluginSettings;  // with kPlugin: its settings
    std::string traceFile;                    // --trace FILE: VCD of every line change
    bool traceWallClock = false;              // --trace-clock wall: stamp accesses with time
    bool busView = false;                     // --bus-view: open the bus view at start
    bool serve = false;                       // --serve [ADDRESS:PORT]: the panels over SCPI
    std::string serveAddress;                 // its address; empty: 127.0.0.1:5025
    bool help = false;
    bool version = false;
    int verbose = 0;                          // --verbose, -v: each step of the start on
                                              // stderr; twice (-vv): each port access too
    int quitAfterMs = -1;                     // pinwork --quit-after MS; -1: none
    NamedPort lpt[2];                         // --lpt1, --lpt2: the real port behind each
    PublishOptions publish;                   // --publish URL and its settings
};

struct ParsedOptions {
    EngineOptions options;
    std::vector<std::string> rest;   // arguments that are not engine options, in order
    std::string error;               // non-empty: a bad engine option (usage error, exit 2)
};

// Takes the engine options out of `args` (without the program name). With
// `stopAtFirstOperand`, everything from the first argument that is not an engine option on
// is left in `rest` untouched (a command-line tool's command and its own options); otherwise
// any unknown option is an error.
ParsedOptions ParseEngineOptions(const std::vector<std::string>& args, bool stopAtFirstOperand);

// The engine's option table: the registered plug-ins' options (--bench), the engine's own
// (some only of the panel program: --bus-view, --quit-after; see OptionDef::programs), then
// the plug-ins' settings. Filled at start-up; the rows stay where they are for the run.
std::vector<const OptionDef*> EngineOptionTable();

// Takes engine options one by one, as a program's own parser finds them among its own.
class EngineOptionReader {
public:
    EngineOptionReader();
    ~EngineOptionReader();
    EngineOptionReader(const EngineOptionReader&) = delete;
    EngineOptionReader& operator=(const EngineOptionReader&) = delete;

    // One option, a row of EngineOptionTable(), with its value ("" for a flag). A bad value
    // is put into `error`.
    void Take(const OptionDef& option, const std::string& value, std::string* error);
    // The options as given. The checks across options (a bench setting without --bench,
    // --trace-clock without --trace) put their fault into `error` when it is still empty;
    // with --help or --version there are none.
    EngineOptions Finish(std::string* error) const;

    struct Seen;

private:
    std::unique_ptr<Seen> seen_;
};

// The help lines of the engine's options that `program` (kPanelProgram or kCommandLineTool)
// takes, with those of the registered plug-in backends, each with an example.
std::string EngineOptionsHelp(unsigned program);
const char* EngineVersion();

// Sets up the port factory, the line trace and the physical-memory source from the options.
// Returns false, with the reason in `error`, when something cannot be set up (a trace file
// that cannot be created, for instance).
bool ApplyEngineOptions(const EngineOptions& options, std::string* error);

// The run's line trace (--trace), for the program's main loop: FlushLineTrace writes out
// what is buffered, before the program waits; LineTraceFault is the first fault in writing
// the file, empty while there is none (and without a trace).
void FlushLineTrace();
std::string LineTraceFault();

// Ends the run: closes the port and completes the trace file. False, with the reason, when
// the trace could not be written at some point of the run.
bool FinishEngine(std::string* error);
