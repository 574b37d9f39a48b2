// The export file on POSIX systems: open(O_EXCL) beside the target, fsync, close, rename.
#include "platform/io/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/messages.h"

namespace {

// A symbolic link stays a link: the file it names is the one replaced.
std::string Resolved(const std::string& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return target;
    }
    char real[PATH_MAX];
    return ::realpath(target.c_str(), real) != nullptr ? std::string(real) : target;
}

int Close(int fd) {
    // A close interrupted by a signal has closed the descriptor on Linux: not made again.
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

}  // namespace

std::string ExportFile::Fault(const char* what, int err) const {
    return std::string("cannot ") + what + " " + Shown(target_) + ": " +
           std::strerror(err != 0 ? err : EIO);
}

bool ExportFile::Open(const std::string& target, std::string* error) {
    Discard();
    target_ = target;
    real_ = Resolved(target);
    const std::string& real = real_;
    struct stat info {};
    if (::stat(real.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        inPlace_ = true;
        path_ = real;
        // Not blocking in the open: a pipe nobody reads is refused (ENXIO) instead of holding
        // the window; the writes then wait as they would for any file.
        fd_ = ::open(real.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            *error = Fault("write", errno);
            return false;
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            *error = Fault("write", errno);
            Discard();
            return false;
        }
        return true;
    }
    inPlace_ = false;
    const std::size_t slash = real.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
    // A hidden name of the program's own beside the target, new each time: nothing else
    // is ever written over.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = dir + "." + base + ".part-" + std::to_string(::getpid()) + "-" +
                std::to_string(serial++);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0) {
            pending_ = true;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    *error = Fault("create", errno);
    path_.clear();
    return false;
}

bool ExportFile::Write(std::string_view bytes, std::string* error) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *error = Fault("write", n < 0 ? errno : EIO);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ExportFile::Commit(std::string* error) {
    // What was written through any descriptor of the file reaches the disk. A device or a
    // pipe may not keep its data: nothing to flush there.
    if (::fsync(fd_) != 0 && !(inPlace_ && (errno == EINVAL || errno == EROFS))) {
        *error = Fault("write", errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (const int err = Close(fd)) {
        *error = Fault("write", err);
        return false;
    }
    if (!inPlace_ && ::rename(path_.c_str(), real_.c_str()) != 0) {
        *error = Fault("replace", errno);
        return false;
    }
    pending_ = false;
    return true;
}

void ExportFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (pending_) {
        ::unlink(path_.c_str());
        pending_ = false;
    }
}
