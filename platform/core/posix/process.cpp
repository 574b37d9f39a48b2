/*
 * Prepares standard streams and signal handling for the process on POSIX systems.
 */
#include "platform/core/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

void ReserveStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // open returns the lowest free descriptor and the loop fills from 0 up, so this is
        // normally fd itself; otherwise dup2 moves it there.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void IgnoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void EndAsBrokenPipe() {
    // The default action must be back first, because raise does nothing while the signal is
    // ignored.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}

bool IsTerminal(std::FILE* stream) {
    const int fd = ::fileno(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

void StartWithSignalsBlocked(const std::function<void()>& start) {
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        start();
    } catch (...) {
        // An exception must not leave the caller with its signals blocked.
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
