/*
 * Shows a frameless dialog holding a text on looking MAC addresses up from a phone, with a picture
 * button below it. The constructor builds and places both in dialog units, then calls OnInitDialog
 * to load the picture and focus the button. A click on the picture accepts the dialog.
 */
#include "scanner_dialog/phone_lookup_dialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "scanner_dialog/dialog_units.h"
#include "scanner_dialog/resources.h"

namespace scanner_dialog {

namespace {

constexpr int kDialogWidth = 115;
constexpr int kDialogHeight = 172;
constexpr int kPictureButtonId = 1087;
// The icon is drawn 173 pixels square, whatever pixel size the button gets from its 114 by 113
// unit rectangle.
constexpr int kPicturePixels = 173;

}  // namespace

CDWX::CDWX(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CDWX"));
  // No caption and no frame: the picture and the keys close it.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const DialogUnits units = SetUpDialogFrame(this, 8, QSize(kDialogWidth, kDialogHeight));

  pictureButton_ = new QPushButton(this);
  PlaceControl(pictureButton_, kPictureButtonId, QRect(0, 57, 114, 113), units);
  pictureButton_->setDefault(true);
  connect(pictureButton_, &QPushButton::clicked, this, &CDWX::OnPictureButton);

  auto* text = new QLabel(
      QStringLiteral("手机查MAC随时随地辨真伪！微信关注公众号后输入MAC地址前四字节或者完整的MAC地址。"
                     "最大查询精度到前5字节。支持格式如下：00010203、00-01-02、00:01:02:03:04等"),
      this);
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setWordWrap(true);
  // The -1 gives the label no identifier, since nothing looks it up.
  PlaceControl(text, -1, QRect(4, 5, 107, 50), units);

  OnInitDialog();
}

bool CDWX::OnInitDialog() {
  const QPixmap picture = ResourcePixmap("phone_lookup_code.png");
  // If the picture is missing from the resources, the button stays blank but is still clickable
  // and still closes the dialog.
  if (!picture.isNull()) {
    pictureButton_->setIcon(QIcon(picture));
    pictureButton_->setIconSize(QSize(kPicturePixels, kPicturePixels));
  }
  pictureButton_->setFocus();
  return true;
}

void CDWX::OnPictureButton() { accept(); }

}  // namespace scanner_dialog
