// Process set-up on Windows.
#include "platform/core/process.h"

#include <io.h>
#include <windows.h>

// The C runtime keeps descriptors 0 to 2 for the standard streams whether or not the process
// was given them, so no file opened later takes one of them: there is nothing to reserve. A
// write to a stream the process was started without fails, and is reported like any other.
void ReserveStandardStreams() {}

// Windows raises no signal for a write to a pipe without a reader or to a full disk: the
// write fails, and the program reports it where it is made.
void IgnoreWriteSignals() {}

void EndAsBrokenPipe() {}

// A console, and not any character device: the null device is one too, and the C runtime's
// _isatty says yes to it.
bool IsTerminal(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void StartWithSignalsBlocked(const std::function<void()>& start) {
    start();
}
