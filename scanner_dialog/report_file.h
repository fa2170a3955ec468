#pragma once
#include <QByteArray>
#include <QString>

namespace scanner_dialog {

// Writes a report through a temporary file in the target's directory that
// is renamed over the target only once it is complete: a failure leaves an
// existing file as it was. Returns false with the system's reason.
bool WriteReportFile(const QString& path, const QByteArray& bytes, QString* reason);

}  // namespace scanner_dialog
