#include <QApplication>

#include "scanner_dialog/mac_app.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  return CMACApp().InitInstance(app);
}
