// How the panel program is stopped from outside: SIGINT (Ctrl-C in its terminal), SIGTERM
// (kill, a session ending) and SIGHUP (its terminal or ssh session going away) end the event
// loop as closing the operator panel does, so that the program ends normally and its trace
// file is completed. The handler only writes one byte to a pipe, which is all a signal
// handler may safely do; the event loop reads it and quits.
#pragma once

#include <string>

namespace ui {

// Installs the handlers (before anything that must be completed at the end is opened). A
// signal that comes before the event loop runs ends the loop as soon as it starts.
void InstallStopSignals();

// Watches the pipe from the event loop; needs the application object.
void WatchStopSignals();

// Writes out the line trace whenever the event loop is about to sleep, and says once, on
// stderr and in a message box, when the trace could not be written; needs the application
// object.
void FlushTraceWhenIdle();

// Shows in a message box, when the event loop is about to sleep, a fault the publisher of
// --publish said on stderr while the run goes on (the broker lost, rows dropped); one box,
// whose text the newest fault replaces; needs the application object.
void ShowPublishFaultsWhenIdle();

// Says a fault in writing the trace on stderr, the first time only: the operator learns of it
// while the program runs, and the exit status says it again at the end.
void SayTraceFault(const std::string& fault);

}  // namespace ui
