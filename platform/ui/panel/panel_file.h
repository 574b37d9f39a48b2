// Reading a panel file into memory, once, without ever blocking on what the name turns out to
// be: a FIFO, a device or a directory is refused before it is opened, and a file larger than
// any panel is refused before it is read.
#pragma once

#include <cstddef>

#include <QByteArray>
#include <QString>

namespace ui {

// The real panel files are a few tens of kilobytes.
constexpr std::size_t kMaxPanelFileBytes = 4u << 20;

// Reads the regular file `path` (symbolic links are followed) whole into `bytes`. False, with
// the reason in one line, for anything else or when it cannot be read.
bool ReadPanelFile(const QString& path, QByteArray* bytes, QString* fault);

}  // namespace ui
