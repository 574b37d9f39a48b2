// Process set-up on Windows.
#include "platform/core/process.h"

#include <fcntl.h>
#include <io.h>

// A program started without a standard handle (a GUI parent, a service) has descriptor 0, 1 or
// 2 unopened; the C runtime, like a POSIX one, gives a new file the lowest free descriptor,
// so the null device takes it first.
void ReserveStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1) {
            continue;
        }
        const int opened = _open("NUL", _O_RDONLY | _O_BINARY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}

// Windows raises no signal for a write to a pipe without a reader or to a full disk: the
// write fails, and the program reports it where it is made.
void IgnoreWriteSignals() {}

void EndAsBrokenPipe() {}
