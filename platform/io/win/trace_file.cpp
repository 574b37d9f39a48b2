// The trace file on Windows: a handle that shares reading but not writing, so that a second
// trace into the same file is refused when it opens it, and a C runtime descriptor over it in
// binary mode, so that the bytes are those written on any other system.
#include "platform/io/trace_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/core/messages.h"

namespace {

std::string SystemMessage(DWORD code) {
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

int OpenTraceFile(const std::string& path, std::string* error) {
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION) {
            *error = "cannot trace to " + Shown(path) +
                     ": another program is writing a trace to it; give another file";
        } else {
            *error = "cannot create the trace file " + Shown(path) + ": " + SystemMessage(code);
        }
        return -1;
    }
    // Only a file on disk is emptied: a pipe or a device is written as it is.
    if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
        *error = "cannot empty the trace file " + Shown(path) + ": " +
                 SystemMessage(GetLastError());
        CloseHandle(handle);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        *error = "cannot create the trace file " + Shown(path) + ": " + std::strerror(errno);
        CloseHandle(handle);
        return -1;
    }
    return fd;
}

int WriteTraceFile(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
        const int n = _write(fd, data, chunk);
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int CloseTraceFile(int fd) {
    return _close(fd) != 0 ? errno : 0;
}
