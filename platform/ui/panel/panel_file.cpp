#include "platform/ui/panel/panel_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

namespace ui {
namespace {

QString Errno(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a file of this type is, for the message; empty for a regular file.
QString NotRegular(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return QStringLiteral("a directory");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a plain file");
}

bool CheckStat(const struct stat& st, QString* fault) {
    if (const QString what = NotRegular(st.st_mode); !what.isEmpty()) {
        *fault = QStringLiteral("cannot be read: %1, not a regular file").arg(what);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxPanelFileBytes) {
        *fault = QStringLiteral("cannot be read: %1 bytes, more than the %2 a panel file may have")
                     .arg(static_cast<long long>(st.st_size)).arg(kMaxPanelFileBytes);
        return false;
    }
    return true;
}

// Reads to the end, at most one byte past the cap (a file that grew since fstat is caught).
bool ReadAll(int fd, QByteArray* bytes, QString* fault) {
    QByteArray data;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *fault = QStringLiteral("cannot be read: %1").arg(Errno(errno));
            return false;
        }
        if (n == 0) break;
        data.append(chunk, n);
        if (static_cast<std::size_t>(data.size()) > kMaxPanelFileBytes) {
            *fault = QStringLiteral("cannot be read: more than the %1 bytes a panel file may have")
                         .arg(kMaxPanelFileBytes);
            return false;
        }
    }
    *bytes = std::move(data);
    return true;
}

}  // namespace

bool ReadPanelFile(const QString& path, QByteArray* bytes, QString* fault) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // The type is known before the file is opened: opening a FIFO waits for a writer, and
    // opening a device can act on the device.
    if (::stat(name.constData(), &st) != 0) {
        *fault = errno == ENOENT ? QStringLiteral("file not found")
                                 : QStringLiteral("cannot be read: %1").arg(Errno(errno));
        return false;
    }
    if (!CheckStat(st, fault)) return false;
    // Non-blocking, and checked again on what was opened: the name may have been replaced by
    // something else in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *fault = QStringLiteral("cannot be read: %1").arg(Errno(errno));
        return false;
    }
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        *fault = QStringLiteral("cannot be read: %1").arg(Errno(errno));
    } else {
        ok = CheckStat(st, fault) && ReadAll(fd, bytes, fault);
    }
    ::close(fd);
    return ok;
}

}  // namespace ui
