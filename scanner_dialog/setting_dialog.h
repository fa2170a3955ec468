#pragma once
#include <QDialog>

class QRadioButton;

namespace scanner_dialog {

// The report-format dialog: three radio buttons whose click sets the
// process-wide saveFormat at once, and two buttons that both end the dialog
// with OK. No way of ending it changes the format.
class Setting : public QDialog {
  Q_OBJECT

 public:
  explicit Setting(QWidget* parent = nullptr);

  // Members exchanged with the radio buttons 1041, 1042 and 1043.
  int htmlChecked = 0;
  int excelChecked = 0;
  int txtChecked = 0;

  bool UpdateData(bool saveAndValidate = true);

  void OnDismiss();
  void OnConfirm();
  void OnHtml();
  void OnExcel();
  void OnTxt();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void EndWithOk();

  QRadioButton* htmlRadio_;
  QRadioButton* excelRadio_;
  QRadioButton* txtRadio_;
};

}  // namespace scanner_dialog
