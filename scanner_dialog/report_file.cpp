#include "scanner_dialog/report_file.h"

#include <QSaveFile>

bool WriteReportFile(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  // Never fall back to writing the target in place.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) {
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
