#pragma once
#include <QByteArray>
#include <QHeaderView>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <set>

namespace scanner_dialog {

// The results list's header. It remembers the sort column and direction and
// paints every section that has been sorted at least once itself: flat on
// the button face, its label inset by a third of the height, and an arrow on
// the sort column. Other sections keep the style's own painting.
class CSortHeaderCtrl : public QHeaderView {
  Q_OBJECT

 public:
  explicit CSortHeaderCtrl(QWidget* parent = nullptr);

  // Makes `column` the arrow's column (apex up when ascending) and paints
  // that section from now on; repaints the whole header.
  void ShowSortArrow(int column, bool ascending);

  int SortColumn() const { return sortColumn; }
  bool SortAscending() const { return sortAscending; }
  bool IsOwnerDrawn(int column) const { return ownerDrawn_.count(column) != 0; }

  // The width archive: a 32-bit little-endian count, then that many 32-bit
  // little-endian widths in logical (not visual) order.
  QByteArray StoreWidths() const;
  // Applies an archive whose count equals the section count; an archive
  // that ends early sets the widths it holds. Returns whether it applied.
  bool LoadWidths(const QByteArray& archive);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  int sortColumn = -1;
  bool sortAscending = true;
  std::set<int> ownerDrawn_;
};

// Where an owner-drawn section puts its label: the item rectangle, moved by
// the pressed offset (1 right, 2 down, right edge 1 right), inset by a third
// of the height each side, with three thirds more room on the right for the
// arrow of the sort column.
QRect HeaderLabelRect(const QRect& item, bool pressed, bool isSortColumn);

// The arrow of the sort column: two pens' line chains from the item's
// right and bottom edges (the pressed offset does not move it).
struct SortArrowLines {
  QVector<QPoint> light;   // palette Light
  QVector<QPoint> shadow;  // palette Dark
};
SortArrowLines SortArrowGeometry(const QRect& item, bool ascending);

// The widths that an archive sets on a header of `sectionCount` sections:
// empty when the count differs, fewer than the count when the data ends.
QVector<int> WidthsFromArchive(const QByteArray& archive, int sectionCount);
QByteArray WidthArchive(const QVector<int>& widths);

}  // namespace scanner_dialog
