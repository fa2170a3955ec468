/*
 * Converts dialog-template coordinates into pixels for one font, and sets up dialog frames and
 * controls from them. ForFont measures the font once for baseX and baseY. MapX and MapY scale by
 * quarter widths and eighth heights with rounded MulDiv. SetUpDialogFrame gives the dialog the
 * font and a fixed size, then returns the units that PlaceControl takes for each control of that
 * dialog.
 */
#include "scanner_dialog/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

namespace scanner_dialog {

namespace {
// Rounded a * b / c, the way dialog managers scale template numbers.
int MulDiv(int a, int b, int c) { return int((qint64(a) * b + (a >= 0 ? c / 2 : -c / 2)) / c); }
}  // namespace

DialogUnits DialogUnits::ForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average over the 52 Latin letters, rounded.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // For example, letters 338 px wide gives 338 / 26 = 13, then (13 + 1) / 2 = 7, which is 6.5 px
  // per letter rounded up.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

// With baseX 7, x 10 gives (70 + 2) / 4 = 18 px. Negative values round away from zero alike: -10
// gives -18.
int DialogUnits::MapX(int x) const { return MulDiv(x, baseX, 4); }
int DialogUnits::MapY(int y) const { return MulDiv(y, baseY, 8); }

QRect DialogUnits::MapRect(const QRect& units) const {
  // Corners map separately, so that neighbouring controls stay flush.
  const int left = MapX(units.x());
  const int top = MapY(units.y());
  return QRect(left, top, MapX(units.x() + units.width()) - left, MapY(units.y() + units.height()) - top);
}

QSize DialogUnits::MapSize(const QSize& units) const { return QSize(MapX(units.width()), MapY(units.height())); }

QFont DialogFont(int pointSize) {
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPointSize(pointSize);
  return font;
}

DialogUnits SetUpDialogFrame(QWidget* dialog, int pointSize, const QSize& templateSize) {
  const QFont font = DialogFont(pointSize);
  dialog->setFont(font);
  const DialogUnits units = DialogUnits::ForFont(font);
  dialog->setFixedSize(units.MapSize(templateSize));
  return units;
}

void PlaceControl(QWidget* control, int id, const QRect& units, const DialogUnits& dialogUnits) {
  if (id != -1) control->setObjectName(QString::number(id));
  control->setGeometry(dialogUnits.MapRect(units));
}

}  // namespace scanner_dialog
