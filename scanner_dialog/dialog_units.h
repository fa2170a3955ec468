#pragma once
#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace scanner_dialog {

// Dialog units of a dialog font: x in quarters of the font's average
// character width, y in eighths of its line height.
struct DialogUnits {
  int baseX = 0;  // average width of the Latin letters, pixels
  int baseY = 0;  // line height, pixels

  static DialogUnits ForFont(const QFont& font);
  int MapX(int x) const;
  int MapY(int y) const;
  QRect MapRect(const QRect& units) const;
  QSize MapSize(const QSize& units) const;
};

// The dialogs' font at a template's point size: the templates name
// "MS Shell Dlg"; its stand-in here covers the Chinese texts.
QFont DialogFont(int pointSize);

// Gives a dialog its template's font and fixed size; the units to place
// its controls with.
DialogUnits SetUpDialogFrame(QWidget* dialog, int pointSize, const QSize& templateSize);

// Puts a template's control at its place; id -1 leaves it unnamed.
void PlaceControl(QWidget* control, int id, const QRect& units, const DialogUnits& dialogUnits);

}  // namespace scanner_dialog
