#include "scanner_dialog/main_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_dialog_port.h"
#include "host_discovery/scan_rules.h"
#include "host_discovery/scan_state.h"
#include "platform/network/net_means.h"
#include "scanner_dialog/dialog_workers.h"
#include "scanner_dialog/message_box.h"
#include "scanner_dialog/range_input.h"
#include "scanner_dialog/resources.h"
#include "scanner_dialog/status_texts.h"
#include "ui_common/column_titles.h"
#include "ui_common/net_helper_texts.h"
#include "vendor_directory/vendor_lookup.h"

using namespace host_discovery;
using namespace vendor_directory;

namespace scanner_dialog {

RangeInputState rangeInput;

namespace {

// A text field of a fixed-size record, which may lack its terminating zero.
QString FieldText(const char* field, size_t size) { return QString::fromUtf8(field, qsizetype(strnlen(field, size))); }

QIcon MakeDialogIcon() {
  const QPixmap pixmap = ResourcePixmap("lantrova.png");
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace

std::function<void(int)>& CMACDlg::ProcessExit() {
  // At once, as the exit command wants: no static destructors run while the
  // dialog, its widgets and the worker threads are still alive (running
  // them here crashes the process instead of ending it with the code).
  static std::function<void(int)> exitProcess = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  return exitProcess;
}

CMACDlg::CMACDlg(DialogServices services, QWidget* parent)
    : QDialog(parent), dialogIcon(MakeDialogIcon()), services_(std::move(services)) {
  setWindowTitle(QStringLiteral("LantrovaV4.2版-BuildID170901"));
  // Caption, close box and minimise box; no maximise box, no sizing; a
  // top-level window with its own taskbar entry.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  BuildControls();
  ConnectMessageMap();
  workers_ = std::make_unique<Workers>(this, services_);
}

CMACDlg::~CMACDlg() {
  // No worker may wait for this thread while the workers wait for theirs.
  workers_->port.Close();
  workers_.reset();
}

void CMACDlg::ConnectMessageMap() {
  auto clicked = [this](int id, void (CMACDlg::*handler)()) {
    connect(qobject_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this,
            [this, handler] { Dispatch(handler); });
  };
  auto edited = [this](int id, void (CMACDlg::*handler)()) {
    connect(qobject_cast<CEdit*>(Control(id)), &CEdit::textNotified, this, [this, handler] { Dispatch(handler); });
  };
  connect(systemMenu_, &QMenu::triggered, this, [this](QAction* action) { OnSysCommand(action->data().toInt()); });
  clicked(kExitButtonId, &CMACDlg::OnExitApp);
  clicked(kAboutButtonId, &CMACDlg::OnAboutButton);
  clicked(kScanButtonId, &CMACDlg::OnScan);
  clicked(kClearButtonId, &CMACDlg::OnClear);
  clicked(kStopButtonId, &CMACDlg::OnStop);
  clicked(kSaveButtonId, &CMACDlg::OnSave);
  edited(kStartEditId, &CMACDlg::OnStartAddressUpdate);
  clicked(kPreviousBlockButtonId, &CMACDlg::OnPreviousBlock);
  clicked(kNextBlockButtonId, &CMACDlg::OnNextBlock);
  clicked(kSwitchInterfaceButtonId, &CMACDlg::OnSwitchInterface);
  edited(kSpeedEditId, &CMACDlg::OnSpeedLevelChange);
  resultList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(resultList, &QWidget::customContextMenuRequested, this, [this] { Dispatch(&CMACDlg::OnListRightClick); });
  edited(kFilterEditId, &CMACDlg::OnFilterUpdate);
  clicked(kStaticArpButtonId, &CMACDlg::OnMakeStaticArp);
  clicked(kGroupLinkButtonId, &CMACDlg::OnJoinGroup);
  clicked(kPhoneLookupButtonId, &CMACDlg::OnPhoneLookup);
}

void CMACDlg::Dispatch(void (CMACDlg::*handler)()) {
  if (exchangeRunning_) return;
  (this->*handler)();
}

QWidget* CMACDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CMACDlg::SetControlText(int id, const QString& text) {
  QWidget* control = Control(id);
  if (auto* edit = qobject_cast<CEdit*>(control)) {
    edit->SetWindowText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  }
}

QString CMACDlg::ControlText(int id) const {
  QWidget* control = Control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return {};
}

void CMACDlg::EnableControl(int id, bool enable) {
  if (QWidget* control = Control(id)) control->setEnabled(enable);
}

bool CMACDlg::UpdateData(bool saveAndValidate) {
  auto* speedEdit = qobject_cast<CEdit*>(Control(kSpeedEditId));
  auto* filterEdit = qobject_cast<CEdit*>(Control(kFilterEditId));
  if (saveAndValidate) {
    startAddressText = startEdit->text();
    endAddressText = endEdit->text();
    if (speedEdit->text().size() > 1) return false;
    speedLevelText = speedEdit->text();
    filterText = filterEdit->text();
    caseSensitive = caseCheck->isChecked() ? 1 : 0;
    return true;
  }
  // Loading writes only what differs, so that a caret stays where it is.
  const bool wasRunning = exchangeRunning_;
  exchangeRunning_ = true;
  auto load = [](QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
  };
  load(startEdit, startAddressText);
  load(endEdit, endAddressText);
  speedEdit->setMaxLength(1);
  load(speedEdit, speedLevelText);
  load(filterEdit, filterText);
  caseCheck->setChecked(caseSensitive != 0);
  exchangeRunning_ = wasRunning;
  return true;
}

int CMACDlg::DoModal() {
  OnInitDialog();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  Control(kScanButtonId)->setFocus();
  return exec();
}

bool CMACDlg::OnInitDialog() {
  UpdateData(false);

  QAction* about = systemMenu_->addAction(QStringLiteral("关于 Lantrova(&A)..."));
  about->setData(kAboutCommand);
  about->setObjectName(QStringLiteral("aboutCommand"));
  setWindowIcon(dialogIcon);

  classBRadio_->setChecked(true);
  classCRadio_->setChecked(false);

  scanState.maxSpeedLevel = kMaxSpeedLevel;

  // Writing the spin position into its buddy runs OnSpeedLevelChange, which
  // sets the probe limit of level 5 before the first scan.
  speedSpin->SetBuddy(qobject_cast<CEdit*>(Control(kSpeedEditId)));
  speedSpin->SetRange(1, scanState.maxSpeedLevel);
  speedSpin->SetPos(5);

  const auto title = [](int column) { return QString::fromUtf8(ui_common::kResultColumnTitles[column]); };
  resultList->DefineColumns(
      QStringLiteral("%1,45;%2,122;%3,145;%4,170;%5,170").arg(title(0), title(1), title(2), title(3), title(4)));
  resultList->RestoreColumnWidths();

  if (const SpeedLevel* level = FindSpeedLevel(LeadingNumber(speedLevelText))) {
    SetControlText(kStatusTextId, QString::fromUtf8(level->statusText));
    SetControlText(kSpeedLabelId, QString::fromUtf8(level->label));
  }
  SetControlText(kHostCounterId, QStringLiteral("活动主机[0]"));
  // Said once: without privileges the scan is slower and the cache work
  // fails silently; a helper that was not safe to start is named.
  if (services_.netMeans() == platform::NetMeans::kUnprivileged) {
    SetControlText(kStatusTextId, QString::fromUtf8(services_.helperRefusedAsUnsafe() ? ui_common::kHelperUnsafeText
                                                                                    : kUnprivilegedNotice));
  }

  LocalInterfaceTable& table = localInterfaces;
  std::memset(table.ipValue, 0, sizeof table.ipValue);
  std::memset(table.ipText, 0, sizeof table.ipText);
  std::memset(table.macText, 0, sizeof table.macText);
  table.addressCount = services_.collectLocalAddresses();
  if (table.addressCount <= 0) {
    ShowMessageBox(nullptr, QStringLiteral("本机未设置IP地址或网线脱落，程序将退出！"));
    ProcessExit()(0);
    return false;
  }
  AppendLocalRows();
  const int count = std::min(table.addressCount, kMaxLocalAddresses);
  for (int j = 0; j < count; ++j) services_.lookupNetmask(table.ipText[j], table.netmaskText[j]);

  EnableControl(kStopButtonId, false);

  const std::optional<uint32_t> first = ParseRangeAddress(FieldText(table.ipText[0], sizeof table.ipText[0]));
  startEdit->SetWindowText(DottedAddress(first.value_or(0) & 0xFFFFFF00u));

  caseCheck->setChecked(caseSensitive != 0);
  StartBannerThread();
  return true;
}

void CMACDlg::AppendLocalRows() {
  LocalInterfaceTable& table = localInterfaces;
  const int count = std::min(table.addressCount, kMaxLocalAddresses);
  for (int i = 0; i < count; ++i) {
    // The query writes no terminating zero: a shorter answer than the last
    // one must not keep the tail of the old text.
    std::memset(table.macText[i], 0, sizeof table.macText[i]);
    if (services_.hosts->QueryMacByArp(table.ipText[i], table.macText[i]) < 0) {
      ShowMessageBox(this, QStringLiteral("您的主机有个无法识别的网络接口，可能会导致程序异常，请检查网上邻居属性！"));
      continue;
    }
    LookupVendor(table.macText[i], table.localVendorText);
    resultList->AppendRow({QString::fromUtf8(kLocalRowType), FieldText(table.ipText[i], sizeof table.ipText[i]),
                           FieldText(table.macText[i], sizeof table.macText[i]),
                           FieldText(table.hostName, sizeof table.hostName),
                           FieldText(table.localVendorText, sizeof table.localVendorText)});
  }
}

int CMACDlg::LocalRowCount() const {
  const QString localType = QString::fromUtf8(kLocalRowType);
  int count = 0;
  while (count < resultList->RowCount() && resultList->CellText(count, kTypeColumn) == localType) ++count;
  return count;
}

void CMACDlg::OnSysCommand(int command) {
  if ((command & 0xFFF0) == kAboutCommand) {
    OnAboutButton();
  } else if (command == kCloseCommand) {
    OnExitApp();
  }
}

void CMACDlg::OnExitApp() {
  for (int id : kScanControls) EnableControl(id, false);
  EnableControl(kStopButtonId, false);
  scanState.scanning = 0;

  // Wait for the probes without handling events: their progress steps do
  // not wait for this thread, so each of them reaches its last act.
  auto* status = qobject_cast<QLabel*>(Control(kStatusTextId));
  int32_t last = 0;
  for (int32_t running; (running = scanState.runningProbes.load()) != 0;) {
    if (running == last) {
      QThread::msleep(10);
      continue;
    }
    const int32_t tick = ++scanState.spinnerTick;
    last = running;
    status->setText(QChar::fromLatin1(SpinnerChar(tick)) + QString::fromUtf8(kStoppingText));
    status->repaint();
  }
  RestoreScanArpEntriesBeforeExit();
  ProcessExit()(0);
}

void CMACDlg::OnListRightClick() {}

void CMACDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnSysCommand(kCloseCommand);
}

void CMACDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      return;  // Esc does nothing
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter presses the focused push button and nothing else: the dialog
      // has no default button.
      if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) button->click();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CMACDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The menu belongs to the dialog's own background; a control that passes
  // the request on (a button, a label, the progress bar) does not offer it.
  // Group frames let the mouse through and count as background.
  if (childAt(event->pos()) != nullptr) return;
  systemMenu_->popup(event->globalPos());
}

}  // namespace scanner_dialog
