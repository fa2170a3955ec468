#include "scanner_dialog/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace scanner_dialog {

namespace {

MessageBoxHandler& InstalledHandler() {
  static MessageBoxHandler handler;
  return handler;
}

BoxAnswer RunQMessageBox(const MessageBoxRequest& request) {
  QMessageBox::Icon icon = QMessageBox::Warning;
  if (request.icon == BoxIcon::kQuestion) icon = QMessageBox::Question;
  if (request.icon == BoxIcon::kInformation) icon = QMessageBox::Information;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (request.buttons == BoxButtons::kOkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
  if (request.buttons == BoxButtons::kYesNo) buttons = QMessageBox::Yes | QMessageBox::No;
  QMessageBox box(icon, request.caption, request.text, buttons, request.owner);
  // Texts from outside (a banner file's note) must not be read as markup.
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return BoxAnswer::kCancel;
    case QMessageBox::Yes:
      return BoxAnswer::kYes;
    case QMessageBox::No:
      return BoxAnswer::kNo;
    default:
      // Esc or the close box of a Yes/No box gives no: only a Yes goes on.
      return request.buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
  }
}

}  // namespace

BoxAnswer ShowMessageBox(QWidget* owner, const QString& text, BoxIcon icon, BoxButtons buttons) {
  const MessageBoxRequest request{owner, ApplicationName(), text, icon, buttons};
  const MessageBoxHandler& handler = InstalledHandler();
  return handler ? handler(request) : RunQMessageBox(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(InstalledHandler());
  InstalledHandler() = std::move(handler);
  return previous;
}

QString ApplicationName() {
  // The name the program was started under (argv[0]), not the file that
  // the kernel ran: a copy reached through a symbolic link keeps its own
  // caption and profile.
  const QStringList arguments = QCoreApplication::arguments();
  const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.constFirst()).completeBaseName();
  return name.isEmpty() ? QStringLiteral("Lantrova") : name;
}

}  // namespace scanner_dialog
