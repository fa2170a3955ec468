#pragma once
#include <QByteArray>
#include <QString>

namespace ui_common {

// Writes bytes to path through a temporary file in the same folder that
// replaces the target only once every byte is written: a failure (a full
// disk, say) leaves an existing file as it was. False with the system's
// reason when the file could not be written whole.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

}  // namespace ui_common
