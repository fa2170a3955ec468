/*
 * Builds the report-format dialog from dialog-unit rectangles and wires its buttons. Each radio
 * click writes saveFormat at once, so the choice holds however the dialog ends; OK, Cancel and
 * Return all end through EndWithOk, which copies the radio states into the int members and
 * accepts. The int members and the radios meet only in UpdateData: false pushes the members to the
 * buttons, true pulls the buttons into the members.
 */
#include "scanner_dialog/setting_dialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "scanner_dialog/dialog_units.h"
#include "scanner_dialog/report_layout.h"

namespace scanner_dialog {

namespace {
constexpr int kDialogWidth = 190;
constexpr int kDialogHeight = 58;

// Any value outside 0..2 counts as 0, so such a member leaves its radio unchecked.
int CheckValue(int value) { return value < 0 || value > 2 ? 0 : value; }
}  // namespace

Setting::Setting(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Setting"));
  setWindowTitle(QStringLiteral("设置"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  const DialogUnits units = SetUpDialogFrame(this, 8, QSize(kDialogWidth, kDialogHeight));

  auto* group = new QGroupBox(QStringLiteral("扫描结果保存格式"), this);
  group->setGeometry(units.MapRect(QRect(7, 7, 176, 28)));
  // The group box lets the mouse through and sits beneath the radios, so clicks inside its frame
  // reach them.
  group->setAttribute(Qt::WA_TransparentForMouseEvents);
  group->lower();

  auto place = [&](QWidget* widget, int id, QRect rect) {
    widget->setObjectName(QString::number(id));
    widget->setGeometry(units.MapRect(rect));
    widget->setFocusPolicy(Qt::StrongFocus);
  };
  htmlRadio_ = new QRadioButton(QStringLiteral("HTML"), this);
  excelRadio_ = new QRadioButton(QStringLiteral("EXCEL"), this);
  txtRadio_ = new QRadioButton(QStringLiteral("TXT"), this);
  place(htmlRadio_, 1041, QRect(15, 20, 33, 10));
  place(excelRadio_, 1042, QRect(74, 20, 36, 10));
  place(txtRadio_, 1043, QRect(137, 20, 28, 10));
  auto* confirm = new QPushButton(QStringLiteral("确定"), this);
  auto* dismiss = new QPushButton(QStringLiteral("取消"), this);
  place(confirm, 1052, QRect(29, 37, 50, 14));
  place(dismiss, 1053, QRect(106, 37, 50, 14));
  // With no default or auto-default button, Return pressed on a focused button is not taken by the
  // button and goes on to this dialog's keyPressEvent.
  for (QPushButton* button : {confirm, dismiss}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  // Message map, in its order.
  connect(dismiss, &QPushButton::clicked, this, &Setting::OnDismiss);
  connect(confirm, &QPushButton::clicked, this, &Setting::OnConfirm);
  connect(htmlRadio_, &QRadioButton::clicked, this, &Setting::OnHtml);
  connect(excelRadio_, &QRadioButton::clicked, this, &Setting::OnExcel);
  connect(txtRadio_, &QRadioButton::clicked, this, &Setting::OnTxt);

  // The buttons open showing the format in force.
  htmlChecked = saveFormat == kSaveAsHtml;
  excelChecked = saveFormat == kSaveAsExcel;
  txtChecked = saveFormat == kSaveAsTxt;
  UpdateData(false);
}

bool Setting::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    htmlChecked = htmlRadio_->isChecked();
    excelChecked = excelRadio_->isChecked();
    txtChecked = txtRadio_->isChecked();
  } else {
    // Auto-exclusive radios cannot all be cleared by unchecking one by one.
    for (QRadioButton* radio : {htmlRadio_, excelRadio_, txtRadio_}) radio->setAutoExclusive(false);
    htmlRadio_->setChecked(CheckValue(htmlChecked) != 0);
    excelRadio_->setChecked(CheckValue(excelChecked) != 0);
    txtRadio_->setChecked(CheckValue(txtChecked) != 0);
    for (QRadioButton* radio : {htmlRadio_, excelRadio_, txtRadio_}) radio->setAutoExclusive(true);
  }
  return true;
}

void Setting::OnHtml() { saveFormat = kSaveAsHtml; }
void Setting::OnExcel() { saveFormat = kSaveAsExcel; }
void Setting::OnTxt() { saveFormat = kSaveAsTxt; }

void Setting::EndWithOk() {
  UpdateData(true);
  accept();
}

void Setting::OnConfirm() {
  UpdateData(true);
  EndWithOk();
}

// Cancel ends the dialog the OK way too; a format already clicked stays.
void Setting::OnDismiss() { EndWithOk(); }

// Return and keypad Enter end through EndWithOk instead of the base class's handling.
void Setting::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    EndWithOk();
    return;
  }
  QDialog::keyPressEvent(event);  // Esc: rejected, the format unchanged
}

}  // namespace scanner_dialog
