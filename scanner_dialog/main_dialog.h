#pragma once
#include <QDialog>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "scanner_dialog/control_ids.h"
#include "scanner_dialog/dialog_controls.h"
#include "scanner_dialog/sort_list_ctrl.h"

class QCheckBox;
class QMenu;
class QProgressBar;
class QRadioButton;

namespace scanner_dialog {

class Setting;

// The main window of Lantrova: one modal dialog laid out from its template
// in dialog units. Every control's objectName is its identifier ("1000");
// other parts of the program (the scan's dialog adapter) find controls that
// way, and Control(id) does the same.
//
// Controls notify handlers as the message map below binds them; while the
// dialog's data exchange (UpdateData) writes controls, their notifications
// are held back. Texts written from code outside an exchange (the start
// edit, the spin position) raise the handlers at once, nested.
//
// Threads: every member runs on the UI thread. Worker threads reach the
// dialog through the scan's dialog port, which carries their calls over.
// The process-wide values of the range input: whether the end address was
// completed with "255", and the local interface that the switch chose last.
struct RangeInputState {
  int endAutoFilled = 0;
  int currentInterface = 0;
};
extern RangeInputState rangeInput;

class CMACDlg : public QDialog {
  Q_OBJECT

 public:
  // The queries that the dialog's start-up makes of the machine; the
  // defaults are the host-discovery and vendor functions. Tests may replace
  // them before OnInitDialog.
  struct LocalQueries {
    std::function<int32_t()> collectLocalAddresses;
    std::function<int32_t(const char* ipText, char* macText)> queryMacByArp;
    std::function<int32_t(const char* ipText, char* netmaskText)> lookupNetmask;
  };

  explicit CMACDlg(QWidget* parent = nullptr, LocalQueries queries = DefaultLocalQueries());
  ~CMACDlg() override;

  static LocalQueries DefaultLocalQueries();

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

  // Members exchanged with the controls, and the bound controls.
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
  // Puts back the static ARP entries that a running scan flushed; the exit
  // path calls it before the process ends.
  void RestoreScanArpEntriesBeforeExit();
  // Starts the periodic new-version check (comes with that check).
  void StartBannerThread();

  LocalQueries localQueries;
  // The scan engine, the static ARP run and their port to this dialog.
  struct Workers;
  std::unique_ptr<Workers> workers;
  QMenu* systemMenu;
  QRadioButton* classBRadio;
  QRadioButton* classCRadio;
  bool exchangeRunning = false;
};

}  // namespace scanner_dialog
