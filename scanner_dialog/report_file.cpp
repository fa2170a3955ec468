/*
 * Forwards a report write to the shared whole-file writer and passes its failure reason back.
 */
#include "scanner_dialog/report_file.h"

#include "ui_common/whole_file.h"

namespace scanner_dialog {

bool WriteReportFile(const QString& path, const QByteArray& bytes, QString* reason) {
  return ui_common::WriteFileWhole(path, bytes, reason);
}

}  // namespace scanner_dialog
