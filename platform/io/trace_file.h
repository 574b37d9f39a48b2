// The file the line trace is written to, as this operating system opens, locks and writes
// it. One implementation per system, chosen by the build: trace_file.cpp (POSIX descriptors,
// flock) and win/trace_file.cpp (a Windows handle opened without write sharing).
#pragma once

#include <cstddef>
#include <string>

// Opens `path` for writing, refusing it while another trace is being written to it, and only
// then empties it if it is a regular file (a pipe or a device is written as it is). Returns a
// descriptor for the two calls below, or -1 with the reason in *error, which names the file.
int OpenTraceFile(const std::string& path, std::string* error);

// Writes all `size` bytes; 0, or the errno of the write that failed.
int WriteTraceFile(int fd, const char* data, std::size_t size);

// Closes the file; 0, or the errno of a close that failed (data the system could not write).
int CloseTraceFile(int fd);
