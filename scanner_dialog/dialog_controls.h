#pragma once
#include <QLineEdit>
#include <QWidget>

#include "ui_common/spin_arrows.h"

namespace scanner_dialog {

// An edit box whose notification fires for every text written into it,
// from the keyboard or from code, also when the new text equals the old one
// (a write of the same text still notifies, as the dialog's start-up relies
// on). The dialog holds notifications back while its data exchange runs.
class CEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CEdit(QWidget* parent = nullptr);

  // Writes the text and raises textNotified at once, nested.
  void SetWindowText(const QString& text);

 signals:
  void textNotified();
};

// The up-down control: the shared arrow pair beside a buddy edit. It keeps
// no value of its own: each step reads the buddy's number, moves it by one
// inside the range and writes it back as decimal text, which raises the
// buddy's notification. The Up and Down keys in the buddy step it too.
class CSpinButtonCtrl : public ui_common::SpinArrows {
  Q_OBJECT

 public:
  explicit CSpinButtonCtrl(QWidget* parent = nullptr);

  void SetBuddy(CEdit* buddy);
  void SetRange(int lower, int upper);
  // Writes `position` (clamped to the range) into the buddy.
  void SetPos(int position);
  // The buddy's number clamped to the range (the lower end when the text
  // holds no number).
  int GetPos() const;
  void StepUp() { SetPos(GetPos() + 1); }
  void StepDown() { SetPos(GetPos() - 1); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CEdit* buddy = nullptr;
  int lower = 0;
  int upper = 100;
};

}  // namespace scanner_dialog
