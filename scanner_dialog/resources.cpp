#include "scanner_dialog/resources.h"

#include <QString>
#include <mutex>

// The resources are compiled into this static library, whose linker keeps
// only what is referenced: registering them by name pulls them in.
// Qt's resource macro works at global scope only.
static void RegisterResources() { Q_INIT_RESOURCE(lantrova); }

namespace scanner_dialog {

QPixmap ResourcePixmap(const char* fileName) {
  static std::once_flag registered;
  std::call_once(registered, RegisterResources);
  return QPixmap(QStringLiteral(":/lantrova/") + QString::fromUtf8(fileName));
}

}  // namespace scanner_dialog
