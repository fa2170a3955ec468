#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace scanner_dialog {

// Every message box of the program goes through ShowMessageBox: a
// QMessageBox captioned with the application name, never larger than the
// screen's free area (a text too long for it is cut, with a mark, before its
// last line, so that the question and the buttons stay). Tests replace the
// handler to read and answer the boxes without a human.
enum class BoxIcon { kWarning, kQuestion, kInformation };
enum class BoxButtons { kOk, kOkCancel, kYesNo };
enum class BoxAnswer { kOk, kCancel, kYes, kNo };

struct MessageBoxRequest {
  QWidget* owner = nullptr;
  QString caption;
  QString text;
  BoxIcon icon = BoxIcon::kWarning;
  BoxButtons buttons = BoxButtons::kOk;
};

using MessageBoxHandler = std::function<BoxAnswer(const MessageBoxRequest&)>;

// Shows the box (UI thread only) and returns the button that closed it.
BoxAnswer ShowMessageBox(QWidget* owner, const QString& text, BoxIcon icon = BoxIcon::kWarning,
                         BoxButtons buttons = BoxButtons::kOk);

// Installs a handler in place of QMessageBox; an empty one restores it.
// Returns the handler that was installed before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The program's name without its extension, as it was started (argv[0]):
// the caption of every box and the application part of the profile's path.
// "Lantrova" when the start gave no name.
QString ApplicationName();

}  // namespace scanner_dialog
