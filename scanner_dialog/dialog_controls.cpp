/*
 * Builds an edit box whose notification fires on every write, and an up-down control that keeps
 * its value only in a buddy edit. Each step reads the buddy's number, clamps it and writes it back
 * through CEdit::SetWindowText, so every step raises textNotified.
 */
#include "scanner_dialog/dialog_controls.h"

#include <QEvent>
#include <QKeyEvent>

namespace scanner_dialog {

CEdit::CEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &CEdit::textNotified);
}

void CEdit::SetWindowText(const QString& text) {
  // QLineEdit stays silent when the text does not change; a write from
  // code notifies all the same.
  if (text == this->text()) {
    emit textNotified();
  } else {
    setText(text);
  }
}

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent) : SpinArrows(parent) {
  // Arrow clicks arrive as a signed step and go through SetPos, which clamps.
  SetOnStep([this](int step) { SetPos(GetPos() + step); });
}

void CSpinButtonCtrl::SetBuddy(CEdit* edit) {
  if (buddy) buddy->removeEventFilter(this);
  buddy = edit;
  if (buddy) buddy->installEventFilter(this);
}

void CSpinButtonCtrl::SetRange(int low, int high) {
  lower = low;
  upper = high;
}

void CSpinButtonCtrl::SetPos(int position) {
  if (!buddy) return;
  buddy->SetWindowText(QString::number(std::clamp(position, lower, upper)));
}

int CSpinButtonCtrl::GetPos() const {
  if (!buddy) return lower;
  bool ok = false;
  const int value = buddy->text().toInt(&ok);
  // With range 0 to 100, "250" reads as 100, and "abc" or an empty text reads as 0.
  return ok ? std::clamp(value, lower, upper) : lower;
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event) {
  // A disabled control leaves the Up and Down keys to the edit.
  if (watched == buddy && event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up) {
      StepUp();
      return true;
    }
    if (key == Qt::Key_Down) {
      StepDown();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace scanner_dialog
