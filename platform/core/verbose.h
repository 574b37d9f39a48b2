// Progress notes for --verbose: each step of opening the port (the backend, the device
// found, the claim) and of loading the panels, one line each on stderr.
#pragma once

#include <string>

void SetVerbose(bool on);
bool VerboseOn();
// Writes "pinwork: TEXT" to stderr when --verbose is on; nothing otherwise.
void VerboseNote(const std::string& text);
