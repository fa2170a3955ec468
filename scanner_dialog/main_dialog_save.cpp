// Save: the results list as a report file.
#include <QDateTime>
#include <QDir>
#include <QFileDialog>

#include "host_discovery/local_interfaces.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"
#include "scanner_dialog/report_file.h"
#include "scanner_dialog/report_layout.h"
#include "scanner_dialog/setting_dialog.h"

using namespace host_discovery;

namespace scanner_dialog {

namespace {

// Returns the chosen path, or an empty string when the user cancels or selects nothing. OnSave
// takes the empty string as "do not save".
QString ChooseSavePathWithDialog(QWidget* owner, const QString& initialName, const QStringList& filters) {
  // Qt's own dialog rather than the desktop's, so that it looks the same
  // everywhere and tests can drive it.
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  // A name typed without an extension gets ".Lantrova" appended.
  dialog.setDefaultSuffix(QStringLiteral("Lantrova"));
  dialog.selectFile(initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

// One function-local pair of hooks, built on the first call. runSetting shows the Setting dialog
// modally, and chooseSavePath runs the file dialog. Because they are returned by reference, either
// can be replaced so that OnSave runs without windows.
CMACDlg::SaveDialogs& CMACDlg::SaveDialogHooks() {
  static SaveDialogs hooks{[](Setting& setting) { setting.exec(); }, ChooseSavePathWithDialog};
  return hooks;
}

void CMACDlg::OnSave() {
  UpdateData(true);
  // With as many rows as local addresses, the list holds only the machine's own rows and nothing
  // scanned. The user may still go on, after the Setting dialog.
  if (resultList->RowCount() == localInterfaces.addressCount) {
    if (ShowMessageBox(this, QStringLiteral("没有扫描结果，是否继续？"), BoxIcon::kWarning, BoxButtons::kYesNo) !=
        BoxAnswer::kYes) {
      return;
    }
    Setting setting(this);
    SaveDialogHooks().runSetting(setting);
  }

  // One reading of the clock serves the file name and the time line.
  const QDateTime now = QDateTime::currentDateTime();
  QVector<QStringList> rows;
  // At most kMaxReportRows rows, local rows included, go into the report, with the first five
  // columns of each.
  const int rowCount = std::min(resultList->RowCount(), kMaxReportRows);
  for (int r = 0; r < rowCount; ++r) {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells.append(resultList->CellText(r, c));
    rows.append(cells);
  }
  const int format = saveFormat;
  const QByteArray report = BuildReport(format, rows, now);

  // The report is built before the path is asked for. Cancelling the dialog drops the report and
  // writes nothing.
  const QString path = SaveDialogHooks().chooseSavePath(this, ReportFileName(format, now), ReportFileFilters(format));
  if (path.isEmpty()) return;
  UpdateData(false);
  QString reason;
  // On failure, the box shows the path in the platform's separators and the reason that
  // WriteReportFile gave.
  if (!WriteReportFile(path, report, &reason)) {
    ShowMessageBox(this, QStringLiteral("无法保存扫描结果：%1\n%2").arg(QDir::toNativeSeparators(path), reason));
  }
}

}  // namespace scanner_dialog
