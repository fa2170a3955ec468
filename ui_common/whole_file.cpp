#include "ui_common/whole_file.h"

#include <QSaveFile>

namespace ui_common {

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  // Unbuffered: every write reaches the file at once and its failure shows
  // here. A buffered QSaveFile (Qt 6.4) commits after a failed flush and
  // leaves an empty file in place of the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (reason) *reason = file.errorString();
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    if (reason) *reason = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (reason) *reason = file.errorString();
    return false;
  }
  return true;
}

}  // namespace ui_common
