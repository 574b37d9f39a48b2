// The trace file on POSIX systems: a descriptor, and an advisory flock against a second trace.
#include "platform/io/trace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/messages.h"

// The exclusive lock is taken before the file is emptied, so that a second trace into the same
// file is refused instead of interleaving with the first or emptying what it wrote.
int OpenTraceFile(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *error = "cannot create the trace file " + Shown(path) + ": " + std::strerror(errno);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        *error = "cannot trace to " + Shown(path) +
                 ": another program is writing a trace to it; give another file";
        ::close(fd);
        return -1;
    }
    // An empty file is left as it is: emptying it would gain nothing, and on ext4 it marks
    // the file as one being replaced, which makes the close start writing the whole trace
    // to disk in the program's own time.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        ::ftruncate(fd, 0) != 0) {
        *error = "cannot empty the trace file " + Shown(path) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// A signal that interrupts the write (a stop request arriving) does not lose the bytes: the
// write is made again.
int WriteTraceFile(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int CloseTraceFile(int fd) {
    return ::close(fd) != 0 ? errno : 0;
}
