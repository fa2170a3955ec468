#include "scanner_dialog/mac_app.h"

#include <QApplication>
#include <QSettings>
#include <cstdlib>

#include "platform/desktop/single_instance.h"
#include "platform/network/socket_startup.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"

namespace scanner_dialog {

void SetUpProfile() {
  QCoreApplication::setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
  // The application name: the name the program was started under, without
  // its extension.
  QCoreApplication::setApplicationName(ApplicationName());
  QSettings::setDefaultFormat(QSettings::IniFormat);
}

int CMACApp::InitInstance(QApplication&) {
  if (platform::StartSockets() != 0) {
    ShowMessageBox(nullptr, QStringLiteral("Windows Socket Init. Error"));
    return 0;
  }
  // The lock's name is fixed, so copies under other file names exclude each
  // other too. A lock that cannot be made leaves the program unguarded.
  if (platform::AcquireSingleInstanceLock("Lantrova") == platform::InstanceLock::kAlreadyRunning) {
    ShowMessageBox(nullptr, QStringLiteral("Lantrova已运行！"));
    CMACDlg::ProcessExit()(0);
    return 0;
  }
  SetUpProfile();
  CMACDlg dialog(services_);
  dialog.DoModal();
  return 0;
}

}  // namespace scanner_dialog
