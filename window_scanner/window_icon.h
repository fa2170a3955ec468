#pragma once
#include <QIcon>

namespace window_scanner {

// The program's icon at 16, 32 and 48 pixels, drawn at run time: a screen
// with three linked hosts.
QIcon WindowIcon();

}  // namespace window_scanner
