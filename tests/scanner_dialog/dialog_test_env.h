#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "scanner_dialog/dialog_services.h"
#include "scanner_dialog/message_box.h"

using namespace scanner_dialog;

// The tests' process setup: a private HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR (so the profile and the lock never touch the real
// user's), the offscreen platform and one QApplication. Linked into every
// widget test through DIALOG_TEST_ENV.
QString TestHomeDirectory();

// The machine's own services for the dialogs of the lab tests, without the
// new-version check (it would ask the maker's site).
DialogServices LabDialogServices();

// Records every message box and answers it: from `answers` in order, then
// Ok (No for a Yes/No box). Restores the previous handler when it goes.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<MessageBoxRequest> boxes;
  std::deque<BoxAnswer> answers;
  QStringList Texts() const;

 private:
  MessageBoxHandler previous;
};
