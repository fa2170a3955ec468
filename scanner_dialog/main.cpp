#include <QApplication>

#include "platform/network/net_means.h"
#include "scanner_dialog/dialog_services.h"
#include "scanner_dialog/mac_app.h"
#include "ui_common/qt_translations.h"

int main(int argc, char* argv[]) {
  // Before Qt loads any plugin: the privileged work goes to the network
  // helper beside the program, never to this process.
  platform::StartNetMeans();
  QApplication app(argc, argv);
  ui_common::InstallChineseQtTranslations(app);
  return scanner_dialog::CMACApp(scanner_dialog::SystemDialogServices()).InitInstance(app);
}
