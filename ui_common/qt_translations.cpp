/*
 * Loads qtbase_zh_CN from Qt's translations folder and installs it; the application is the
 * translator's parent, so it lives as long as the application.
 */
#include "ui_common/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui_common {

bool InstallChineseQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator))
    return true;
  // Nothing uses it after a failure.
  delete translator;
  return false;
}

}  // namespace ui_common
