/*
 * Builds the scanner window and runs its start-up, the range boxes' focus moves, the spin on the
 * third octet and the about panel. The constructor creates the controls at once but defers the
 * rest of start-up to the first show. At that point the grid is reset, the maker table is loaded
 * and an adapter fills the address boxes. `ScanShared` is held through a shared pointer, so probe
 * threads can keep it after the window is gone. The destructor sets `closed` and clears `window`,
 * and probes check these before touching the lock or a control.
 */
#include "window_scanner/scan_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>

#include "platform/network/net_means.h"
#include "ui_common/net_helper_texts.h"
#include "window_scanner/vendor_table_text.h"
#include "window_scanner/window_icon.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner {

namespace {

// The window's client area; with the usual frame this is an outer size of
// about 652 x 589 pixels.
constexpr int kClientWidth = 644;
constexpr int kClientHeight = 558;
constexpr int kWindowLeft = 50;
constexpr int kWindowTop = 50;
// After typing moves the focus on, the next box's first three characters are selected, so typing
// over them replaces a whole octet of up to three digits.
constexpr int kSelectOnMove = 3;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// An empty `vendorTableText` selects the built-in table, taking `VendorTableTextSize` bytes so the
// terminating zero is left out.
ScanWindow::ScanWindow(const ProbeServices& net, AdapterSource adapters,
                       std::string_view vendorTableText, ScanPacing pacing, QWidget* parent)
    : QWidget(parent),
      shared_(std::make_shared<ScanShared>(ui_common::UiHandoff(this))),
      adapters_(std::move(adapters)),
      vendorTableText_(vendorTableText.empty()
                           ? std::string_view(VendorTableText, VendorTableTextSize)
                           : vendorTableText) {
  shared_->net = net;
  shared_->pacing = pacing;
  shared_->window = this;
  setWindowTitle(Utf8(kWindowCaption));
  setWindowIcon(WindowIcon());
  move(kWindowLeft, kWindowTop);
  setFixedSize(kClientWidth, kClientHeight);
  // This must run before `InitMainWindow`, because `ResetGrid`, `DetectAdapter` and the status
  // line use the control pointers it fills in.
  BuildControls();
}

// Marks the shared state closed, so a probe still holding it stops reaching this window.
ScanWindow::~ScanWindow() { OnMainWindowDestroy(); }

void ScanWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Start-up runs on the first show only; later shows keep the grid and the loaded table.
  if (!initialised_) InitMainWindow();
}

void ScanWindow::InitMainWindow() {
  if (initialised_) return;
  initialised_ = true;
  // The trailing separator lets `LoadVendorTable` append the file name directly.
  programDirectory_ = WithTrailingSeparator(GetProgramDirectory());
  ResetGrid();
  shared_->vendors = LoadVendorTable(programDirectory_, vendorTableText_);
  DetectAdapter();
  // Said once: without privileges ARP is slower, and ping needs the system's
  // permission; a helper that was not safe to start is named.
  if (platform::CurrentNetMeans() == platform::NetMeans::kUnprivileged) {
    // The refused helper takes priority; otherwise the text depends on whether ping sockets are
    // allowed.
    statusLabel_->setText(Utf8(platform::NetHelperRefusedAsUnsafe() ? ui_common::kHelperUnsafeText
                               : platform::PingSocketAllowed()      ? kUnprivilegedText
                                                                    : kUnprivilegedNoPingText));
  }
}

// `closed` is atomic, so probe threads can read it without taking the lock.
void ScanWindow::OnMainWindowDestroy() {
  // From here on no probe takes the lock or reaches a control.
  shared_->closed = true;
  shared_->window = nullptr;
}

void ScanWindow::closeEvent(QCloseEvent* event) {
  closing_ = true;
  QWidget::closeEvent(event);
}

void ScanWindow::ResetGrid() {
  // `clear` drops every item, so after it row 0 is rebuilt as the title row and results go below
  // it.
  grid_->clear();
  grid_->setColumnCount(static_cast<int>(kGridColumns.size()));
  grid_->setRowCount(1);
  // The titles keep the grid's normal weight: in bold "延时ms" would not fit
  // its 46 pixels.
  for (int column = 0; column < static_cast<int>(kGridColumns.size()); ++column) {
    grid_->setColumnWidth(column, kGridColumns[column].width);
    auto* item = new QTableWidgetItem(Utf8(kGridColumns[column].title));
    item->setBackground(palette().button());
    item->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(0, column, item);
  }
  progress_->setValue(0);
}

void ScanWindow::DetectAdapter() {
  // The adapter list is fetched anew on each call; when no adapter qualifies, the boxes keep their
  // current texts.
  const std::optional<AdapterChoice> choice = window_scanner::DetectAdapter(adapters_());
  if (!choice) return;
  ownAddressEdit_->setText(choice->ipText);
  gatewayEdit_->setText(choice->gatewayText);
  // Only the first three octets come from the gateway; the first and last value boxes are left as
  // they are.
  if (choice->octets) {
    for (int i = 0; i < 3; ++i) octetEdits_[i]->setText((*choice->octets)[i]);
  }
}

std::array<QLineEdit*, 5> ScanWindow::RangeEdits() const {
  return {octetEdits_[0], octetEdits_[1], octetEdits_[2], firstValueEdit_, lastValueEdit_};
}

// `editIndex` must be 0 to 3, because the next box is read at `editIndex + 1`.
void ScanWindow::MoveFocusFrom(int editIndex) {
  QLineEdit* next = RangeEdits()[editIndex + 1];
  next->setFocus(Qt::OtherFocusReason);
  next->setSelection(0, kSelectOnMove);
}

bool ScanWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == aboutPanel_ || watched == aboutText_) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (watched == aboutPanel_) {
        OnAboutPanelClick();
      } else {
        OnAboutTextClick();
      }
    }
    // Returning false lets the panel and the text still receive the press.
    return false;
  }
  const std::array<QLineEdit*, 5> chain = RangeEdits();
  // Only the first four boxes are watched, because the last one has no box after it.
  for (int i = 0; i < 4; ++i) {
    if (watched != chain[i]) continue;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A period typed on the keypad never moves the focus.
      if (MovesFocusOnKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier),
                          key->nativeScanCode()))
        MoveFocusFrom(i);
    } else if (event->type() == QEvent::InputMethod) {
      // A key taken by an input method moves on as the period key does.
      MoveFocusFrom(i);
    }
    return false;  // the key still reaches the box
  }
  return QWidget::eventFilter(watched, event);
}

// Negative results become 0 and there is no upper bound, so "0" stepped down stays "0". `setText`
// does not emit `textEdited`, so the focus stays put.
void ScanWindow::OnOctet3Spin(int step) { octetEdits_[2]->setText(SpinOctet(octetEdits_[2]->text(), step)); }

void ScanWindow::OnAboutClick() {
  aboutPanel_->show();
  // Raising the panel keeps it above the controls it covers.
  aboutPanel_->raise();
}

void ScanWindow::OnAboutPanelClick() { aboutPanel_->hide(); }

void ScanWindow::OnAboutTextClick() { aboutPanel_->hide(); }

std::array<QString, 3> ScanWindow::OctetTexts() const {
  return {octetEdits_[0]->text(), octetEdits_[1]->text(), octetEdits_[2]->text()};
}

}  // namespace window_scanner
