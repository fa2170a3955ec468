#include "scanner_dialog/dialog_scan_port.h"

#include <QMetaObject>
#include <QProgressBar>
#include <QThread>

#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"

DialogScanPort::DialogScanPort(CMACDlg* dialog) : dialog_(dialog) {}

template <typename Work>
void DialogScanPort::OnUiThread(Work&& work) {
  CMACDlg* dialog = dialog_.data();
  if (dialog == nullptr) return;
  if (QThread::currentThread() == dialog->thread()) {
    work(dialog);
    return;
  }
  QMetaObject::invokeMethod(
      dialog, [&work, dialog] { work(dialog); }, Qt::BlockingQueuedConnection);
}

void DialogScanPort::SwitchControls(std::span<const ControlSwitch> switches) {
  OnUiThread([switches](CMACDlg* dialog) {
    for (const ControlSwitch& s : switches) dialog->EnableControl(s.id, s.enable);
  });
}

void DialogScanPort::SetControlText(int id, const std::string& text) {
  OnUiThread([id, &text](CMACDlg* dialog) { dialog->SetControlText(id, QString::fromStdString(text)); });
}

void DialogScanPort::SetProgressRange(int lower, int upper) {
  OnUiThread([lower, upper](CMACDlg* dialog) { dialog->progressBar->setRange(lower, upper); });
}

void DialogScanPort::SetProgressPosition(int position) {
  OnUiThread([position](CMACDlg* dialog) { dialog->progressBar->setValue(position); });
}

void DialogScanPort::SetProgressStep(int step) { step_.store(step, std::memory_order_relaxed); }

void DialogScanPort::StepProgress() {
  CMACDlg* dialog = dialog_.data();
  if (dialog == nullptr) return;
  QProgressBar* bar = dialog->progressBar;
  const int step = step_.load(std::memory_order_relaxed);
  QMetaObject::invokeMethod(
      bar, [bar, step] { bar->setValue(bar->value() + step); }, Qt::QueuedConnection);
}

int DialogScanPort::RowCount() {
  int rows = 0;
  OnUiThread([&rows](CMACDlg* dialog) { rows = dialog->resultList->RowCount(); });
  return rows;
}

std::string DialogScanPort::CellText(int row, int column) {
  std::string text;
  OnUiThread([&](CMACDlg* dialog) { text = dialog->resultList->CellText(row, column).toStdString(); });
  return text;
}

void DialogScanPort::AppendRow(const std::array<std::string, kResultColumns>& texts) {
  OnUiThread([&texts](CMACDlg* dialog) {
    QStringList row;
    for (const std::string& text : texts) row.append(QString::fromStdString(text));
    dialog->resultList->AppendRow(row);
  });
}

void DialogScanPort::ShowMessage(const std::string& text, MessageIcon icon) {
  OnUiThread([&](CMACDlg* dialog) {
    ShowMessageBox(dialog, QString::fromStdString(text),
                   icon == MessageIcon::Warning ? BoxIcon::Warning : BoxIcon::Information);
  });
}
