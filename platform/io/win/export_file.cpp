// The export file on Windows: a new file beside the target, flushed (_commit), closed and
// moved over the target.
#include "platform/io/export_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/core/messages.h"

// Writes a new file under a temporary name and moves it over the target once complete, so the
// target keeps its old content until then. The order is Open, Write as often as needed, then
// Commit; Discard drops an unfinished file. fd_ tells whether a descriptor is open, pending_
// whether a temporary file may still have to be removed.
std::string ExportFile::Fault(const char* what, int err) const {
    return std::string("cannot ") + what + " " + Shown(target_) + ": " +
           std::strerror(err != 0 ? err : EIO);
}

bool ExportFile::Open(const std::string& target, std::string* error) {
    Discard();
    target_ = target;
    real_ = target;
    inPlace_ = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = target + ".part-" + std::to_string(attempt);
        // _O_EXCL refuses a name that exists, so no other file is overwritten; only that error
        // moves on to the next name, from .part-0 up to .part-99.
        fd_ = ::_open(path_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                      _S_IREAD | _S_IWRITE);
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
        // _write returns an int, so one call is given at most 1 GiB, which keeps its result in
        // range.
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int n = ::_write(fd_, data, chunk);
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
    if (::_commit(fd_) != 0) {
        *error = Fault("write", errno);
        return false;
    }
    const int fd = fd_;
    // Cleared before the close, so that a later Discard does not close the same descriptor again,
    // even when _close fails.
    fd_ = -1;
    if (::_close(fd) != 0) {
        *error = Fault("write", errno);
        return false;
    }
    if (!::MoveFileExA(path_.c_str(), real_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = "cannot replace " + Shown(target_) + ": " +
                 std::system_category().message(static_cast<int>(::GetLastError()));
        return false;
    }
    pending_ = false;
    return true;
}

void ExportFile::Discard() {
    if (fd_ >= 0) {
        ::_close(fd_);
        fd_ = -1;
    }
    if (pending_) {
        ::_unlink(path_.c_str());
        pending_ = false;
    }
}
