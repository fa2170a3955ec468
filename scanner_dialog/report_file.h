#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>

// Writes a report through a temporary file in the target's directory that
// is renamed over the target only once it is complete: a failure leaves an
// existing file as it was. Where no temporary file can be made there (a
// folder the user may not write) but the target is a file the user may
// write, the file is written in place, and a failed write puts its old
// content back. Returns false with the system's reason.
bool WriteReportFile(const QString& path, const QByteArray& bytes, QString* reason);

// The in-place write on an open regular file: the new content replaces
// the old, which comes back when a write fails. `write` is pwrite(2);
// tests pass one that fails.
using PositionalWrite = std::function<ssize_t(int fd, const void* data, size_t size, off_t offset)>;
bool ReplaceContentInPlace(int fd, const QByteArray& bytes, QString* reason, const PositionalWrite& write);
