#pragma once
#include <utility>

#include "scanner_dialog/dialog_services.h"

class QApplication;

namespace scanner_dialog {

// The application object: socket start-up, the single-instance lock, the
// profile's names and the main dialog, run modally. The process ends inside
// the dialog; InitInstance returns only on the early ends (sockets fail).
// The dialog works over the services given here (the program's main gives
// the system's own).
class CMACApp {
 public:
  explicit CMACApp(DialogServices services) : services_(std::move(services)) {}
  // Returns the process's exit code.
  int InitInstance(QApplication& app);

 private:
  DialogServices services_;
};

// The application's profile names: organisation "应用程序向导生成的本地应用程序",
// application = the name the program was started under, INI format under
// the user's configuration directory.
void SetUpProfile();

}  // namespace scanner_dialog
