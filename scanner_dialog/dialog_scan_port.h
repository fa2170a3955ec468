#pragma once
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>

#include "host_discovery/scan_dialog_port.h"
#include "scanner_dialog/message_box.h"
#include "ui_common/ui_handoff.h"

namespace scanner_dialog {

class CMACDlg;

// The scan's view of the main dialog. Calls from a worker thread are carried
// out on the UI thread and the worker waits for each; calls on the UI thread
// run at once. StepProgress is only handed over: a probe must reach its end
// while the UI thread waits for the probes without handling events.
//
// The focus: a switch that disables the control holding the focus leaves
// the keys with the dialog itself, where they press nothing (Qt would move
// the focus on to the next control, Exit after Scan, and one stray Enter
// would end the program); when the control group comes back, so does the
// focus to the control that had it as the group went off, unless the user
// put the focus elsewhere meanwhile. Every run that switches the group
// through the port (the scan, the static ARP list) gets this.
//
// Work crosses to the UI thread through the shared hand-off, so the calls
// of the scan thread and the probes' steps run in the order they were made.
// Once the dialog is gone, a worker's call does nothing and returns.
class DialogScanPort final : public host_discovery::ScanDialogPort {
 public:
  // On the UI thread.
  explicit DialogScanPort(CMACDlg* dialog);
  ~DialogScanPort() override;

  // On the UI thread, as the dialog goes: from now on a worker's call does
  // nothing and returns, and a worker that waits for the UI thread is
  // released, so that the dialog can wait for its workers' threads.
  void Close();

  void SwitchControls(std::span<const host_discovery::ControlSwitch> switches) override;
  void SetControlText(int id, const std::string& text) override;
  void SetProgressRange(int lower, int upper) override;
  void SetProgressPosition(int position) override;
  void SetProgressStep(int step) override;
  void StepProgress() override;
  int RowCount() override;
  std::string CellText(int row, int column) override;
  void AppendRow(const std::array<std::string, host_discovery::kResultColumns>& texts) override;
  std::vector<std::array<std::string, host_discovery::kResultColumns>> Rows() override;
  void ShowMessage(const std::string& text, host_discovery::MessageIcon icon) override;
  // A message box of the dialog, from any thread; the button that closed it.
  BoxAnswer ShowMessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons);

 private:
  // Runs work on the UI thread and returns when it has run.
  void OnUiThread(const std::function<void(CMACDlg*)>& work);

  // On the UI thread, as the switches run.
  void SwitchOnUiThread(CMACDlg* dialog, std::span<const host_discovery::ControlSwitch> switches);

  CMACDlg* dialog_;
  ui_common::UiHandoff handoff_;
  // UI thread only: the group is off, and the focus as it went off.
  bool groupOff_ = false;
  QPointer<QWidget> focusBeforeGroup_;
  std::atomic<int> step_{1};
};

}  // namespace scanner_dialog
