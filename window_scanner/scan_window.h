#pragma once
// ScanWindow: the window program's one window, its 21 controls, start-up
// work, address boxes, about panel, the scan and saving.
#include <QDateTime>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "ui_common/ui_handoff.h"
#include "window_scanner/echo_query.h"
#include "window_scanner/run_time.h"
#include "window_scanner/vendor_lists.h"
#include "window_scanner/window_texts.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace ui_common {
class SpinArrows;
}

namespace window_scanner {

class ScanWindow;

// What the probes share with the window. It outlives the window: a probe
// still running when the window is destroyed finds `closed` set and leaves
// the lock and the controls alone, and the hand-off to the UI thread drops
// its requests. `window` is read and written on the UI thread only.
struct ScanShared {
  explicit ScanShared(ui_common::UiHandoff handoff) : ui(std::move(handoff)) {}
  ui_common::UiHandoff ui;  // owned by the window
  std::mutex resultsLock;  // taken by probe threads only, never by the UI thread
  std::atomic<bool> closed{false};
  ScanWindow* window = nullptr;
  VendorLists vendors;  // filled at start-up, before any probe exists
  ProbeServices net{};
  ScanPacing pacing = kRealPacing;
};

// One scan: its size and how many of its probes have stepped the progress
// bar (UI thread only). The scan finishes when the last one has.
struct ScanRun {
  int64_t total = 0;
  int64_t stepped = 0;
  int64_t noEchoSocket = 0;  // probes that could not open an ICMP socket
  QDateTime startTime;
};

// Probe threads started and not yet ended, over all scans and windows.
int RunningProbeCount();

class ScanWindow : public QWidget {
 public:
  using AdapterSource = std::function<std::vector<AdapterRecord>()>;

  explicit ScanWindow(const ProbeServices& net = PlatformProbeServices(),
                      AdapterSource adapters = ListAdapters,
                      std::string_view vendorTableText = {}, ScanPacing pacing = kRealPacing,
                      QWidget* parent = nullptr);
  ~ScanWindow() override;

  void InitMainWindow();
  void OnMainWindowDestroy();
  void ResetGrid();
  void DetectAdapter();
  void OnOctet3Spin(int step);
  void OnAboutClick();
  void OnAboutPanelClick();
  void OnAboutTextClick();
  void StartScan();
  void SaveResults();
  // Writes the grid's result rows to path through a temporary file; false
  // (and the old file untouched) when it cannot.
  bool WriteResults(const QString& path) const;

  QString ProgramDirectory() const { return programDirectory_; }
  const VendorLists& Vendors() const { return shared_->vendors; }
  bool ScanRunning() const { return scanRunning_; }

  // Called on the UI thread on behalf of probes.
  std::array<QString, 3> OctetTexts() const;
  void AppendRow(const QString& address, const QString& mac, const QString& hostName,
                 const QString& maker, uint32_t replyTimeMs);
  void StepProgress(ScanRun& run, bool noEchoSocket = false);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void MoveFocusFrom(int editIndex);
  void FinishScan(ScanRun& run);
  void StartProbe(const std::shared_ptr<ScanRun>& run, int value);

  std::shared_ptr<ScanShared> shared_;
  AdapterSource adapters_;
  std::string_view vendorTableText_;
  QString programDirectory_;
  QString scanStatus_;  // what the last scan left in the status line
  bool initialised_ = false;
  bool closing_ = false;
  bool scanRunning_ = false;

  // The boxes of the range in the order typing moves the focus along them.
  std::array<QLineEdit*, 5> RangeEdits() const;

  // The controls; each comment is the control's object name.
  QGroupBox* rangeBox_ = nullptr;                // 分组框1
  std::array<QLineEdit*, 3> octetEdits_{};       // 编辑框1 .. 编辑框3: octets 1 to 3
  QLineEdit* firstValueEdit_ = nullptr;          // 编辑框4: the fourth octet's first value
  QLineEdit* lastValueEdit_ = nullptr;           // 编辑框5: and its last value
  QLineEdit* ownAddressEdit_ = nullptr;          // 编辑框6
  QLineEdit* gatewayEdit_ = nullptr;             // 编辑框7
  QLabel* dashLabel_ = nullptr;                  // 标签1
  QLabel* ownAddressTitle_ = nullptr;            // 标签2
  QLabel* gatewayTitle_ = nullptr;               // 标签3
  QLabel* statusLabel_ = nullptr;                // 标签4
  QLabel* aboutText_ = nullptr;                  // 标签5
  ui_common::SpinArrows* spin_ = nullptr;        // 调节器1
  QPushButton* scanButton_ = nullptr;            // 按钮1
  QPushButton* aboutButton_ = nullptr;           // 按钮2
  QPushButton* saveButton_ = nullptr;            // 按钮3
  QProgressBar* progress_ = nullptr;             // 进度条1
  QTableWidget* grid_ = nullptr;                 // 高级表格1
  QFileDialog* fileDialog_ = nullptr;            // 通用对话框1
  QGroupBox* aboutPanel_ = nullptr;              // 分组框2
};

// The probe thread's body for one value of the fourth octet.
void ProbeHost(std::shared_ptr<ScanShared> shared, std::shared_ptr<ScanRun> run, int value);

}  // namespace window_scanner
