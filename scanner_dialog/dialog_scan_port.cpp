/*
 * Carries the scan's calls to the main dialog's widgets. Each call wraps its work in a lambda and
 * hands it to OnUiThread, which returns only when the work has run, so lambdas may capture
 * arguments and results by reference. StepProgress alone posts without waiting, using the step
 * that SetProgressStep stored. SwitchControls also tracks the group's on/off state on the UI
 * thread to park and restore the focus.
 */
#include "scanner_dialog/dialog_scan_port.h"

#include <QProgressBar>
#include <algorithm>

#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"

using namespace host_discovery;

namespace scanner_dialog {

namespace {

// +1 when the switches enable every control of the group, -1 when they
// disable every one, 0 otherwise.
int GroupDirection(std::span<const ControlSwitch> switches) {
  // With all fifteen group ids switched on, the result is 1; one id missing, or on and off mixed,
  // gives 0. A duplicated id counts only its first entry.
  size_t on = 0;
  size_t off = 0;
  for (int id : kScanControls) {
    const auto it = std::find_if(switches.begin(), switches.end(), [id](const ControlSwitch& s) { return s.id == id; });
    if (it == switches.end()) return 0;
    ++(it->enable ? on : off);
  }
  return on == kScanControls.size() ? 1 : off == kScanControls.size() ? -1 : 0;
}

}  // namespace

DialogScanPort::DialogScanPort(CMACDlg* dialog) : dialog_(dialog), handoff_(dialog) {}

DialogScanPort::~DialogScanPort() = default;

void DialogScanPort::Close() { handoff_.Close(); }

void DialogScanPort::OnUiThread(const std::function<void(CMACDlg*)>& work) {
  handoff_.Run([this, &work] { work(dialog_); });
}

void DialogScanPort::SwitchControls(std::span<const ControlSwitch> switches) {
  // The span copies only a pointer and a size; the caller's switches stay alive because the call
  // waits for the UI thread.
  OnUiThread([this, switches](CMACDlg* dialog) { SwitchOnUiThread(dialog, switches); });
}

void DialogScanPort::SwitchOnUiThread(CMACDlg* dialog, std::span<const ControlSwitch> switches) {
  const int group = GroupDirection(switches);
  QWidget* focus = dialog->focusWidget();
  // Only the first full switch-off records the focus; another one while the group is off keeps
  // that record.
  if (group < 0 && !groupOff_) {
    groupOff_ = true;
    focusBeforeGroup_ = focus;
  }
  for (const ControlSwitch& s : switches) dialog->EnableControl(s.id, s.enable);
  // The focused control went off: the keys stay with the dialog, pressing
  // nothing, as they do on a disabled control.
  if (focus != nullptr && focus != dialog && !focus->isEnabled()) dialog->setFocus(Qt::OtherFocusReason);
  // The focus returns only while it is still parked on the dialog and the saved control exists and
  // is enabled; the QPointer turns null once that control is destroyed.
  if (group > 0 && groupOff_) {
    groupOff_ = false;
    QWidget* now = dialog->focusWidget();
    const bool parked = now == nullptr || now == dialog;
    if (parked && focusBeforeGroup_ && focusBeforeGroup_->isEnabled()) focusBeforeGroup_->setFocus(Qt::OtherFocusReason);
  }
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

// Relaxed ordering suffices because only the step's own value crosses threads.
void DialogScanPort::SetProgressStep(int step) { step_.store(step, std::memory_order_relaxed); }

void DialogScanPort::StepProgress() {
  const int step = step_.load(std::memory_order_relaxed);
  // Post does not wait, so the pointer and step are copied; a later SetProgressStep leaves steps
  // already posted unchanged.
  handoff_.Post([dialog = dialog_, step] { dialog->progressBar->setValue(dialog->progressBar->value() + step); });
}

int DialogScanPort::RowCount() {
  int rows = 0;
  // If the work never runs, as after Close, the defaults come back: 0 rows here, empty text and
  // rows below, kOk from a box.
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

std::vector<std::array<std::string, kResultColumns>> DialogScanPort::Rows() {
  std::vector<std::array<std::string, kResultColumns>> rows;
  OnUiThread([&rows](CMACDlg* dialog) {
    const CSortListCtrl* list = dialog->resultList;
    rows.resize(static_cast<size_t>(list->RowCount()));
    for (size_t r = 0; r < rows.size(); ++r) {
      for (int c = 0; c < kResultColumns; ++c) rows[r][c] = list->CellText(static_cast<int>(r), c).toStdString();
    }
  });
  return rows;
}

void DialogScanPort::ShowMessage(const std::string& text, MessageIcon icon) {
  ShowMessageBox(text, icon == MessageIcon::kWarning ? BoxIcon::kWarning : BoxIcon::kInformation, BoxButtons::kOk);
}

BoxAnswer DialogScanPort::ShowMessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  BoxAnswer answer = BoxAnswer::kOk;
  OnUiThread([&](CMACDlg* dialog) {
    answer = scanner_dialog::ShowMessageBox(dialog, QString::fromStdString(text), icon, buttons);
  });
  return answer;
}

}  // namespace scanner_dialog
