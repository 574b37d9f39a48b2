// What the engine's messages on stderr have in common.
#pragma once

#include <string>

// The name that starts every line the engine writes on stderr: that of the program running,
// so that a script sees which tool speaks ("pinwork: ..." or "pinwork-cli: ...").
void SetProgramName(const char* name);
const char* ProgramName();  // "pinwork" until set

// Text from the command line as a message shows it: at most its first 60 characters, then
// "..." and its length in bytes, so that a huge argument does not flood the terminal. Quoted
// puts it in single quotes.
std::string Shown(const std::string& text);
std::string Quoted(const std::string& text);
