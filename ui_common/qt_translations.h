#pragma once

class QCoreApplication;

namespace ui_common {

// Installs Qt's own Chinese texts (qtbase_zh_CN, from Qt's translations
// folder) for its standard dialogs and buttons, whatever the user's locale:
// the programs speak Chinese, and so must their file dialogs and Yes/No
// questions. False when the translation is not installed; Qt's texts then
// stay English.
bool InstallChineseQtTranslations(QCoreApplication& app);

}  // namespace ui_common
