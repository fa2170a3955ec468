#pragma once
#include <QDialog>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "scanner_dialog/control_ids.h"
#include "scanner_dialog/dialog_controls.h"
#include "scanner_dialog/dialog_services.h"
#include "scanner_dialog/sort_list_ctrl.h"

class QCheckBox;
class QMenu;
class QProgressBar;
class QRadioButton;

namespace scanner_dialog {

class Setting;

// The process-wide values of the range input: whether the end address was
// completed with "255", and the local interface that the switch chose last.
struct RangeInputState {
  int endAutoFilled = 0;
  int currentInterface = 0;
};
extern RangeInputState rangeInput;

// The main window of Lantrova: one modal dialog laid out from its template
// in dialog units. Every control's objectName is its identifier ("1000");
// Control(id) finds controls that way, and so do the drivers that tests
// preload into the program.
//
// Controls notify handlers as the message map below binds them; while the
// dialog's data exchange (UpdateData) writes controls, their notifications
// are held back. Texts written from code outside an exchange (the start
// edit, the spin position) raise the handlers at once, nested.
//
// What the dialog needs from the machine (its addresses, the host queries,
// the ARP cache, the new-version check) comes in through DialogServices;
// links go to the desktop through Desktop() (desktop_opener.h).
//
// Threads: every member runs on the UI thread. Worker threads (the scan, its
// probes, the static ARP list, the new-version check) reach the dialog only
// through its DialogScanPort, which carries their calls over to the UI
// thread; the dialog owns them and their threads (CMACDlg::Workers).
class CMACDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CMACDlg(DialogServices services, QWidget* parent = nullptr);
  // Closes the port, then ends the workers: the check's thread is stopped
  // and joined; a scan or a static ARP run should be over.
  ~CMACDlg() override;

  // OnInitDialog, then the modal loop; the process normally ends inside
  // OnExitApp and this never returns.
  int DoModal();

  // Controls into the members (true) or members into the controls (false).
  // Returns false when a control's text breaks its member's limit.
  bool UpdateData(bool saveAndValidate = true);

  // The control with this identifier, or nullptr.
  QWidget* Control(int id) const;
  // Text of a static, button or edit by identifier (an edit write notifies).
  void SetControlText(int id, const QString& text);
  QString ControlText(int id) const;
  void EnableControl(int id, bool enable);

  // Members exchanged with the controls, and the bound controls: the
  // handlers of the range, filter, save and scan read them by these names
  // (public, so without the trailing underscore of private members).
  QIcon dialogIcon;
  QString startAddressText;
  QString endAddressText;
  CSortListCtrl* resultList;
  CEdit* startEdit;
  QProgressBar* progressBar;
  CSpinButtonCtrl* speedSpin;
  QString speedLevelText = QStringLiteral("5");  // at most 1 character
  CEdit* endEdit;
  QString filterText;
  int caseSensitive = 0;
  QCheckBox* caseCheck;

  // Start-up: local rows, range, speed level and states. Ends the process
  // when the machine has no IPv4 address.
  bool OnInitDialog();

  // Message map handlers, in the map's order.
  void OnSysCommand(int command);
  void OnExitApp();
  void OnAboutButton();
  void OnScan();
  void OnClear();
  void OnStop();
  void OnSave();
  void OnStartAddressUpdate();
  void OnPreviousBlock();
  void OnNextBlock();
  void OnSwitchInterface();
  void OnSpeedLevelChange();
  void OnListRightClick();
  void OnFilterUpdate();
  void OnMakeStaticArp();
  void OnJoinGroup();
  void OnPhoneLookup();

  // The command of the "关于 Lantrova(&A)..." item.
  static constexpr int kAboutCommand = 0x10;
  static constexpr int kCloseCommand = 0xF060;

  // How the process ends: at once, with the code, running no static
  // destructors. Tests replace it to observe the end.
  static std::function<void(int)>& ProcessExit();

  // The two dialogs that Save opens: the format dialog (run modally) and
  // the file dialog (returns the chosen path, empty when cancelled). Tests
  // replace them to answer without a human.
  struct SaveDialogs {
    std::function<void(Setting& setting)> runSetting;
    std::function<QString(QWidget* owner, const QString& initialName, const QStringList& filters)> chooseSavePath;
  };
  static SaveDialogs& SaveDialogHooks();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildControls();
  void ConnectMessageMap();
  // Runs a handler unless the data exchange is writing the controls.
  void Dispatch(void (CMACDlg::*handler)());
  void WriteAddressRange(uint32_t start, uint32_t end);
  void StepBlock(bool fromEnd);
  void CorrectStartText(const QString& text, int caret);
  // One "本机" row per local address, each MAC asked afresh; a failed query
  // shows its warning and leaves that row out.
  void AppendLocalRows();
  // The "本机" rows at the head of the list: fewer than the local addresses
  // when a query failed, so the filter, Clear and the static ARP list count
  // them rather than assume one per address.
  int LocalRowCount() const;
  // Puts back the static ARP entries that a running scan saved; the exit
  // path calls it before the process ends.
  void RestoreScanArpEntriesBeforeExit();
  // Starts the periodic new-version check on a thread the workers own.
  void StartBannerThread();

  DialogServices services_;
  // The port to this dialog, the scan engine, the static ARP run and the
  // new-version check.
  struct Workers;
  std::unique_ptr<Workers> workers_;
  QMenu* systemMenu_;
  QRadioButton* classBRadio_;
  QRadioButton* classCRadio_;
  bool exchangeRunning_ = false;
};

}  // namespace scanner_dialog
