#pragma once
#include <QDialog>

class QPushButton;

namespace scanner_dialog {

// The phone-lookup dialog: frameless, a text that tells how to look MAC
// addresses up from a phone, and the code picture (button 1087, the
// default button) that closes it. Enter acts as the picture's click (OK),
// Esc cancels.
class CDWX : public QDialog {
  Q_OBJECT

 public:
  explicit CDWX(QWidget* parent = nullptr);

  // Puts the picture on button 1087; without it the button stays blank.
  bool OnInitDialog();
  void OnPictureButton();

  QPushButton* pictureButton() const { return pictureButton_; }

 private:
  QPushButton* pictureButton_ = nullptr;
};

}  // namespace scanner_dialog
