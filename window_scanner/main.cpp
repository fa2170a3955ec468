#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/network/net_means.h"
#include "ui_common/qt_translations.h"
#include "window_scanner/scan_window.h"
#include "window_scanner/window_icon.h"
#include "window_scanner/window_texts.h"

int main(int argc, char* argv[]) {
  // Before Qt loads any plugin: the privileged work goes to the network
  // helper beside the program, never to this process.
  platform::StartNetMeans();
  QApplication app(argc, argv);
  ui_common::InstallChineseQtTranslations(app);
  QApplication::setApplicationName(QString::fromUtf8(window_scanner::kApplicationName));
  QApplication::setApplicationVersion(QString::fromUtf8(window_scanner::kApplicationVersion));
  QApplication::setOrganizationName(QString::fromUtf8(window_scanner::kOrganization));
  QApplication::setWindowIcon(window_scanner::WindowIcon());
  auto window = std::make_unique<window_scanner::ScanWindow>();
  window->show();
  QApplication::exec();
  window.reset();
  // Probe threads are never joined; the process ends here, so none of them
  // outlives the objects it might still reach.
  std::fflush(nullptr);
  std::_Exit(0);
}
