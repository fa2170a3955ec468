#pragma once
#include <QPointer>
#include <atomic>

#include "host_discovery/scan_dialog_port.h"

class CMACDlg;

// The scan's view of the main dialog. Calls from a worker thread are carried
// out on the UI thread and the worker waits for each; calls on the UI thread
// run at once. StepProgress is only posted: a probe must reach its end while
// the UI thread waits for the probes without handling events.
class DialogScanPort final : public ScanDialogPort {
 public:
  explicit DialogScanPort(CMACDlg* dialog);

  void SwitchControls(std::span<const ControlSwitch> switches) override;
  void SetControlText(int id, const std::string& text) override;
  void SetProgressRange(int lower, int upper) override;
  void SetProgressPosition(int position) override;
  void SetProgressStep(int step) override;
  void StepProgress() override;
  int RowCount() override;
  std::string CellText(int row, int column) override;
  void AppendRow(const std::array<std::string, kResultColumns>& texts) override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;

 private:
  template <typename Work>
  void OnUiThread(Work&& work);

  QPointer<CMACDlg> dialog_;
  std::atomic<int> step_{1};
};
