/*
 * Paints the program icon at run time on a transparent pixmap. Every coordinate is a fraction of
 * the side length, so one drawing serves each size. `WindowIcon` puts the 16, 32 and 48 pixel
 * versions into one icon, and Qt picks the closest size.
 */
#include "window_scanner/window_icon.h"

#include <QPainter>
#include <QPixmap>

namespace window_scanner {

namespace {

QPixmap IconImage(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
  // The half-pixel inset keeps the antialiased edge inside the pixmap; the corner radius is a
  // sixth of the side.
  painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 6, s / 6);
  // Three hosts joined to one line: a small network.
  const QColor light(0xf2, 0xf6, 0xfb);
  // The line width is a sixteenth of the side but at least 1 pixel, so it is 1 at 16 pixels and 3
  // at 48.
  painter.setPen(QPen(light, std::max<qreal>(1.0, s / 16)));
  painter.drawLine(QPointF(s * 0.2, s * 0.62), QPointF(s * 0.8, s * 0.62));
  for (qreal x : {0.2, 0.5, 0.8}) painter.drawLine(QPointF(s * x, s * 0.62), QPointF(s * x, s * 0.42));
  painter.setPen(Qt::NoPen);
  painter.setBrush(light);
  for (qreal x : {0.2, 0.5, 0.8}) painter.drawRect(QRectF(s * (x - 0.11), s * 0.2, s * 0.22, s * 0.22));
  painter.setBrush(QColor(0x7c, 0xd9, 0x6b));
  painter.drawEllipse(QPointF(s * 0.5, s * 0.8), s * 0.08, s * 0.08);
  return pixmap;
}

}  // namespace

QIcon WindowIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(IconImage(size));
  return icon;
}

}  // namespace window_scanner
