#include <QApplication>

#include "scanner_dialog/mac_app.h"
#include "ui_common/qt_translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  ui_common::InstallChineseQtTranslations(app);
  return CMACApp().InitInstance(app);
}
