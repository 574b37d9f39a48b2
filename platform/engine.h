// Starting the engine of the panel program.
#pragma once

// Takes the command line: Qt's own options, then the engine's (--bench, --direct-io,
// --trace FILE, --help, --version, the bench's settings). Returns true when the program
// should go on; false when it should end at once with *exitStatus (after --help or
// --version: 0; after a bad option: 2, with the usage text on stderr; after a set-up fault:
// 1, with the reason).
bool InitEngine(int argc, char* argv[], int* exitStatus);

// Ends the engine after the program's own work: closes the port and completes the trace file.
// Returns `exitStatus`, or 1 when the trace could not be written at some point (said on
// stderr).
int EndEngine(int exitStatus);
