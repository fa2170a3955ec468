#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>

namespace ui_common {

// Writes bytes to path through a temporary file in the same folder that
// replaces the target only once every byte is written: a failure (a full
// disk, say) leaves an existing file as it was. Where no temporary file can
// be made there (a folder the user may not write) but the target is a file
// the user may write, that file is written in place, and a failed write
// puts its old content back. False with the system's reason when the file
// could not be written whole.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// The in-place write on an open regular file (read and write): the new
// content replaces the old, which comes back when a write fails. `write`
// is pwrite(2); tests pass one that fails.
using PositionalWrite = std::function<ssize_t(int fd, const void* data, size_t size, off_t offset)>;
bool ReplaceContentInPlace(int fd, const QByteArray& bytes, QString* reason, const PositionalWrite& write);

}  // namespace ui_common
