// Process set-up on Windows.
#include "platform/core/process.h"

// The C runtime keeps descriptors 0 to 2 for the standard streams whether or not the process
// was given them, so no file opened later takes one of them: there is nothing to reserve. A
// write to a stream the process was started without fails, and is reported like any other.
void ReserveStandardStreams() {}

// Windows raises no signal for a write to a pipe without a reader or to a full disk: the
// write fails, and the program reports it where it is made.
void IgnoreWriteSignals() {}

void EndAsBrokenPipe() {}
