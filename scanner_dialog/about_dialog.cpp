#include "scanner_dialog/about_dialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "scanner_dialog/app_settings.h"
#include "scanner_dialog/dialog_units.h"
#include "scanner_dialog/hyper_link.h"
#include "scanner_dialog/resources.h"

namespace scanner_dialog {

namespace {

// Dialog size and the link's rectangle, in dialog units; the link's id becomes its object name.
constexpr int kDialogWidth = 183;
constexpr int kDialogHeight = 68;
constexpr int kLinkId = 1026;
constexpr QRect kLinkPlace(44, 30, 68, 8);
// The program icon as a dialog shows an icon control: 32 pixels square.
constexpr int kIconPixels = 32;

QLabel* AddStatic(QWidget* parent, const QString& text, const QRect& units, const DialogUnits& dialogUnits) {
  auto* label = new QLabel(text, parent);
  // Plain text, so markup-like characters show exactly as typed.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PlaceControl(label, -1, units, dialogUnits);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  aboutLink.linkTarget = MailLink();

  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(QStringLiteral("关于 Lantrova"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  const DialogUnits units = SetUpDialogFrame(this, 9, QSize(kDialogWidth, kDialogHeight));

  auto* icon = new QLabel(this);
  // The label is first placed in dialog units. A pixmap that loads then resizes it to 32 by 32
  // pixels; a missing one leaves the label empty.
  PlaceControl(icon, -1, QRect(11, 17, 20, 20), units);
  const QPixmap pixmap = ResourcePixmap("lantrova.png");
  if (!pixmap.isNull()) {
    icon->setPixmap(pixmap.scaled(kIconPixels, kIconPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->resize(kIconPixels, kIconPixels);
  }
  AddStatic(this, QStringLiteral("Lantrova"), QRect(44, 11, 126, 8), units);
  AddStatic(this, QString::fromUtf8(app_settings::copyrightNoticeText), QRect(44, 20, 120, 8), units);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  PlaceControl(ok, 1, QRect(60, 45, 50, 16), units);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  DoDataExchange();
  ok->setFocus();
}

QString CAboutDlg::MailLink() {
  // A mailto link with a fixed subject and a body that begins with a label and an encoded line
  // break.
  return QStringLiteral("mailto:") + QString::fromUtf8(app_settings::errorReportAddress) +
         QStringLiteral("?subject=LantrovaBug&body=Bug detail：%0D%0A");
}

void CAboutDlg::DoDataExchange() {
  // The static 1026 shows the address; binding it makes it the link.
  const DialogUnits units = DialogUnits::ForFont(font());
  link_ = new CHyperLink(aboutLink, QString::fromUtf8(app_settings::errorReportAddress), units.MapRect(kLinkPlace),
                         Qt::AlignLeft | Qt::AlignTop, this);
  link_->setObjectName(QString::number(kLinkId));
}

}  // namespace scanner_dialog
