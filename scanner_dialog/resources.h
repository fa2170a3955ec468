#pragma once
#include <QPixmap>

namespace scanner_dialog {

// A picture of the program's resources (scanner_dialog/res), by file name;
// a null pixmap when it is missing.
QPixmap ResourcePixmap(const char* fileName);

}  // namespace scanner_dialog
