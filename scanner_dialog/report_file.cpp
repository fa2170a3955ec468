#include "scanner_dialog/report_file.h"

#include <QSaveFile>

bool WriteReportFile(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  // Never fall back to writing the target in place.
  file.setDirectWriteFallback(false);
  // Unbuffered: the one write reaches the file at once and its failure
  // shows here, not in a flush whose failure the commit may miss.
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
