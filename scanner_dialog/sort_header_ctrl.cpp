/*
 * Paints the sorted sections of a horizontal header itself and saves column widths as a small
 * binary archive. ShowSortArrow records the sort column and direction and marks the section
 * owner-drawn; paintSection then lays out the label with HeaderLabelRect and the arrow with
 * SortArrowGeometry, both pure functions of the section rectangle. The archive holds a 32-bit
 * little-endian count, then one 32-bit width per section.
 */
#include "scanner_dialog/sort_header_ctrl.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <QtEndian>

namespace scanner_dialog {

namespace {
constexpr int kArchiveFieldSize = 4;  // count and each width: 32-bit little-endian
}

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void CSortHeaderCtrl::ShowSortArrow(int column, bool ascending) {
  sortColumn = column;
  sortAscending = ascending;
  // Once sorted, a section stays painted by this header.
  ownerDrawn_.insert(column);
  // The whole viewport is repainted, so the old sort column loses its arrow and the new one gains
  // it.
  viewport()->update();
}

// Example: an item at x 0, width 100 and height 20, not pressed and the sort column: o is 6, and
// right goes 100, then 82, then 76, so the label spans x 6 to 75 and leaves room for the arrow.
QRect HeaderLabelRect(const QRect& item, bool pressed, bool isSortColumn) {
  int left = item.left();
  int top = item.top();
  int right = item.left() + item.width();  // exclusive right edge
  const int bottom = item.top() + item.height();
  if (pressed) {
    left += 1;
    top += 2;
    right += 1;
  }
  const int o = item.height() / 3;
  if (isSortColumn) right -= 3 * o;
  left += o;
  right -= o;
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Example: height 20 gives o 6, so the ascending arrow's apex is at (r-12, t+6) and its base lies
// at y b-7.
SortArrowLines SortArrowGeometry(const QRect& item, bool ascending) {
  // r and b are the exclusive right and bottom edges; the y values count
  // from the item's top, where header items start.
  const int o = item.height() / 3;
  const int r = item.left() + item.width();
  const int b = item.top() + item.height();
  const int t = item.top();
  if (ascending) {
    return {{QPoint(r - 2 * o, t + o), QPoint(r - o, b - o - 1), QPoint(r - 3 * o - 2, b - o - 1)},
            {QPoint(r - 3 * o - 1, b - o - 1), QPoint(r - 2 * o, t + o - 1)}};
  }
  return {{QPoint(r - o - 1, t + o), QPoint(r - 2 * o - 1, b - o)},
          {QPoint(r - 2 * o - 2, b - o), QPoint(r - 3 * o - 1, t + o), QPoint(r - o - 1, t + o)}};
}

void CSortHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!IsOwnerDrawn(logicalIndex)) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  QStyleOptionHeader option;
  initStyleOptionForIndex(&option, logicalIndex);
  const bool pressed = option.state & QStyle::State_Sunken;
  const bool isSortColumn = logicalIndex == sortColumn;

  painter->save();
  painter->setClipRect(rect);
  // Clipping keeps the label and the arrow of a narrow section out of its neighbours.
  painter->fillRect(rect, palette().brush(QPalette::Button));

  const QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                               : QString();
  const QVariant alignment = model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole)
                                     : QVariant();
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (alignment.isValid()) {
    const auto a = Qt::Alignment(alignment.toInt());
    if (a & Qt::AlignHCenter) {
      horizontal = Qt::AlignHCenter;
    } else if (a & Qt::AlignRight) {
      horizontal = Qt::AlignRight;
    }
  }
  const QRect label = HeaderLabelRect(rect, pressed, isSortColumn);
  // A section narrower than its margins gives a label of no positive width, and then no text is
  // drawn.
  if (label.width() > 0) {
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, label.width());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(label, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
  }
  if (isSortColumn) {
    const SortArrowLines lines = SortArrowGeometry(rect, sortAscending);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(palette().color(QPalette::Light), 1));
    painter->drawPolyline(lines.light.data(), int(lines.light.size()));
    painter->setPen(QPen(palette().color(QPalette::Dark), 1));
    painter->drawPolyline(lines.shadow.data(), int(lines.shadow.size()));
  }
  painter->restore();
}

// Example: widths {60, 120} give 12 bytes: 02 00 00 00, 3C 00 00 00, 78 00 00 00.
QByteArray WidthArchive(const QVector<int>& widths) {
  QByteArray out(kArchiveFieldSize * (widths.size() + 1), '\0');
  qToLittleEndian<qint32>(qint32(widths.size()), out.data());
  for (int i = 0; i < widths.size(); ++i) {
    qToLittleEndian<qint32>(qint32(widths[i]), out.data() + kArchiveFieldSize * (i + 1));
  }
  return out;
}

// An archive shorter than the count field, or one whose count differs from sectionCount, gives an
// empty result; a truncated body gives only the widths fully present.
QVector<int> WidthsFromArchive(const QByteArray& archive, int sectionCount) {
  if (archive.size() < kArchiveFieldSize) return {};
  const qint32 count = qFromLittleEndian<qint32>(archive.constData());
  if (count != sectionCount) return {};
  QVector<int> widths;
  for (qint32 i = 0; i < count; ++i) {
    const qsizetype offset = kArchiveFieldSize * (qsizetype(i) + 1);
    if (offset + kArchiveFieldSize > archive.size()) break;  // data ends early: keep what was read
    widths.append(qFromLittleEndian<qint32>(archive.constData() + offset));
  }
  return widths;
}

QByteArray CSortHeaderCtrl::StoreWidths() const {
  QVector<int> widths;
  for (int i = 0; i < count(); ++i) widths.append(sectionSize(i));
  return WidthArchive(widths);
}

bool CSortHeaderCtrl::LoadWidths(const QByteArray& archive) {
  // A count mismatch returns false and resizes nothing; a truncated archive still returns true
  // after resizing only the sections it covers.
  if (archive.size() < kArchiveFieldSize || qFromLittleEndian<qint32>(archive.constData()) != count()) {
    return false;
  }
  const QVector<int> widths = WidthsFromArchive(archive, count());
  for (int i = 0; i < widths.size(); ++i) resizeSection(i, widths[i]);
  viewport()->update();
  return true;
}

}  // namespace scanner_dialog
