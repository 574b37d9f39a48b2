// Progress notes for --verbose: each step of opening the port (the backend, the device
// found, the claim) and of loading the panels, one line each on stderr; at the second level
// (-vv) also each access to the port's registers.
#pragma once

#include <string>

// 0: quiet; 1: the steps; 2: the steps and every port access.
void SetVerbose(int level);
bool VerboseOn();
int VerboseLevel();
// Writes "PROGRAM: TEXT" to stderr (the name of the program running, messages.h) when
// --verbose is on; nothing otherwise.
void VerboseNote(const std::string& text);
