/*
 * Implements the results list as a QTableWidget whose rows each carry a RowTexts value (a copy of
 * every cell text plus a tag) on their column-0 item. AppendRow, SetCellText and SetRowTag keep
 * that copy in step with the cells. SortByColumn reads the copies and orders them through
 * StableOrder and CompareRows. It then moves the cell items themselves and puts the selection and
 * current cell back on the rows that held them. The header paints the arrow and keeps the width
 * archive, which the profile methods read and write through QSettings.
 */
#include "scanner_dialog/sort_list_ctrl.h"

#include <QEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QSettings>
#include <QThread>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

#include "scanner_dialog/row_compare.h"
#include "scanner_dialog/sort_header_ctrl.h"

namespace scanner_dialog {

namespace {
// Every reader of a row's copies or tag goes through item(row, 0) with this role, so column 0 must
// always hold an item.
constexpr int kRowTextsRole = Qt::UserRole;
// One QSettings group for all lists: each list's value is keyed by its objectName, so two lists
// with the same objectName share one width archive.
const QString kProfileSection = QStringLiteral("ListCtrls");
}  // namespace

// The header is parented to the list, and setHorizontalHeader puts it in place of the default
// header, so section clicks and painting go through CSortHeaderCtrl.
CSortListCtrl::CSortListCtrl(QWidget* parent) : QTableWidget(parent), sortHeader(new CSortHeaderCtrl(this)) {
  setHorizontalHeader(sortHeader);
  sortHeader->setSectionsClickable(true);
  sortHeader->setSectionsMovable(true);
  sortHeader->setHighlightSections(false);
  sortHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  sortHeader->setStretchLastSection(false);
  // Stored and defined widths apply as they are, narrow ones too.
  sortHeader->setMinimumSectionSize(0);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // The list's style has no single-selection flag: rows are selected as
  // a report view selects them, several with Ctrl and Shift.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);  // the rows move only through SortByColumn
  // Done once here; changeEvent repeats it on each font change.
  FitRowHeight();
  connect(sortHeader, &QHeaderView::sectionClicked, this, &CSortListCtrl::OnColumnHeaderClick);
}

CSortListCtrl::~CSortListCtrl() = default;

void CSortListCtrl::FitRowHeight() {
  verticalHeader()->setMinimumSectionSize(0);
  // One text line plus two pixels: a font 13 pixels high gives rows 15 pixels high. Dropping the
  // minimum to 0 first keeps the style's minimum section size from raising small rows.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
}

void CSortListCtrl::changeEvent(QEvent* event) {
  // Report-view rows are one text line high, whatever the style's default.
  if (event->type() == QEvent::FontChange) FitRowHeight();
  QTableWidget::changeEvent(event);
}

bool CSortListCtrl::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTableWidget::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  bool cutOff = false;
  if (index.isValid()) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // A cell counts as cut off when its delegate wants more width than the column has, for example
    // text needing 140 pixels in a 120-pixel column.
    cutOff = itemDelegateForIndex(index)->sizeHint(option, index).width() > columnWidth(index.column());
  }
  if (cutOff) {
    QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
  } else {
    QToolTip::hideText();
  }
  // Returning true in both cases keeps the event from the base class, so only cut-off cells ever
  // show a tip.
  return true;
}

// Trace of "Host,120;MAC,-1;": Host gets width 120 and MAC keeps the default width. The piece
// after the last ';' has no ',', so indexOf returns -1 and the loop returns. The loop's only exit
// is that return.
bool CSortListCtrl::DefineColumns(const QString& spec) {
  qsizetype pos = 0;
  for (;;) {
    const qsizetype comma = spec.indexOf(u',', pos);
    if (comma < 0) return true;
    const QString title = spec.mid(pos, comma - pos);
    qsizetype semicolon = spec.indexOf(u';', comma + 1);
    if (semicolon < 0) semicolon = spec.size();
    // Text that is not a number reads as 0, and a width of 0 is applied because the header's
    // minimum section size is 0.
    const int width = std::atoi(spec.mid(comma + 1, semicolon - comma - 1).toUtf8().constData());
    pos = semicolon + 1;

    const int index = columnCount++;
    setColumnCount(columnCount);
    auto* header = new QTableWidgetItem(title);
    header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(index, header);
    if (width != -1) sortHeader->resizeSection(index, width);
  }
}

int CSortListCtrl::AppendRow(const QStringList& texts) {
  // A worker reaching the widget directly would race the UI thread's sorts
  // and paints; that is a fault of the caller, stopped where it happens.
  if (QThread::currentThread() != thread()) qFatal("CSortListCtrl::AppendRow called off the UI thread");
  // texts.value(c) yields an empty string past the list's end, so a short list pads the row with
  // empty cells.
  if (columnCount <= 0) return -1;
  RowTexts copies;
  for (int c = 0; c < columnCount; ++c) copies.cellTexts.append(texts.value(c));
  const int row = rowCount();
  insertRow(row);
  for (int c = 0; c < columnCount; ++c) {
    auto* item = new QTableWidgetItem(copies.cellTexts[c]);
    // Only the first cell carries the copies; SortByColumn moves them with that item.
    if (c == 0) item->setData(kRowTextsRole, QVariant::fromValue(copies));
    setItem(row, c, item);
  }
  return row;
}

int CSortListCtrl::RowCount() const { return rowCount(); }

QString CSortListCtrl::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void CSortListCtrl::RemoveAllRows() { setRowCount(0); }

void CSortListCtrl::RemoveRow(int row) {
  if (row >= 0 && row < rowCount()) removeRow(row);
}

bool CSortListCtrl::SetCellText(int row, int column, const QString& text) {
  QTableWidgetItem* cell = item(row, column);
  if (!cell) return false;
  cell->setText(text);
  QTableWidgetItem* first = item(row, 0);
  // Relies on item(row, 0) existing whenever any cell of the row exists, as AppendRow makes every
  // cell. The copy is updated only where the row's copy list reaches that column.
  RowTexts copies = first->data(kRowTextsRole).value<RowTexts>();
  if (column < copies.cellTexts.size()) {
    copies.cellTexts[column] = text;
    first->setData(kRowTextsRole, QVariant::fromValue(copies));
  }
  return true;
}

bool CSortListCtrl::SetRowTag(int row, int32_t tag) {
  QTableWidgetItem* first = item(row, 0);
  if (!first) return false;
  RowTexts copies = first->data(kRowTextsRole).value<RowTexts>();
  // The tag lives inside RowTexts, so it moves with its row through every sort.
  copies.rowTag = tag;
  first->setData(kRowTextsRole, QVariant::fromValue(copies));
  return true;
}

int32_t CSortListCtrl::GetRowTag(int row) const {
  const QTableWidgetItem* first = item(row, 0);
  return first ? first->data(kRowTextsRole).value<RowTexts>().rowTag : 0;
}

QStringList CSortListCtrl::GetRowTexts(int row) const {
  const QTableWidgetItem* first = item(row, 0);
  return first ? first->data(kRowTextsRole).value<RowTexts>().cellTexts : QStringList();
}

void CSortListCtrl::RestoreColumnWidths() {
  QSettings profile;
  profile.beginGroup(kProfileSection);
  const QByteArray archive = profile.value(objectName()).toByteArray();
  // A missing or empty value leaves the current widths as they are.
  if (!archive.isEmpty()) sortHeader->LoadWidths(archive);
}

void CSortListCtrl::StoreColumnWidths() {
  QSettings profile;
  profile.beginGroup(kProfileSection);
  profile.setValue(objectName(), sortHeader->StoreWidths());
}

void CSortListCtrl::OnColumnHeaderClick(int column) {
  // A second click on the current column flips the direction; any other column starts ascending.
  SortByColumn(column, column == sortColumn ? !sortAscending : true);
}

void CSortListCtrl::SortByColumn(int column, bool ascending) {
  sortColumn = column;
  sortAscending = ascending;
  // Column 0 still becomes sortColumn, so the header keeps its previous arrow and the rows keep
  // their order, while the next click on column 0 flips sortAscending.
  if (column == 0) return;  // the row type column keeps the appended order
  sortHeader->ShowSortArrow(column, ascending);

  const int rows = rowCount();
  std::vector<RowTexts> texts(rows);
  for (int r = 0; r < rows; ++r) texts[r] = item(r, 0)->data(kRowTextsRole).value<RowTexts>();
  const std::vector<int> order =
      StableOrder(rows, [&](int earlier, int later) { return CompareRows(texts[earlier], texts[later]); });

  // The selection and the current cell are held by row index: note them
  // by the rows' old places, to put them on the same hosts' new places.
  QItemSelectionModel* selection = selectionModel();
  std::vector<bool> wasSelected(rows, false);
  // selectedIndexes lists every selected cell, so one row can be marked several times.
  for (const QModelIndex& index : selection->selectedIndexes()) wasSelected[index.row()] = true;
  const QModelIndex current = selection->currentIndex();

  // Take every row's items out and put them back in the new order; the
  // items carry their RowTexts with them.
  std::vector<std::vector<QTableWidgetItem*>> taken(rows);
  // All items are taken out before any is put back. Calling setItem on an occupied cell would
  // delete an item that another row still needs.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columnCount; ++c) taken[r].push_back(takeItem(r, c));
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columnCount; ++c) setItem(r, c, taken[order[r]][c]);
  }

  QItemSelection moved;
  // Merges neighbouring selected places into ranges. For example, with order {2,0,1} and old rows
  // 0 and 1 selected, new places 1 and 2 are selected as one range covering all columns.
  for (int r = 0; r < rows;) {
    if (!wasSelected[order[r]]) {
      ++r;
      continue;
    }
    const int first = r;
    while (r < rows && wasSelected[order[r]]) ++r;
    moved.select(model()->index(first, 0), model()->index(r - 1, columnCount - 1));
  }
  selection->select(moved, QItemSelectionModel::ClearAndSelect);
  if (current.isValid()) {
    const int newRow = int(std::find(order.begin(), order.end(), current.row()) - order.begin());
    // NoUpdate moves the current cell without changing the selection just applied.
    selection->setCurrentIndex(model()->index(newRow, current.column()), QItemSelectionModel::NoUpdate);
  }
}

int CSortListCtrl::CompareRows(const RowTexts& first, const RowTexts& second) const {
  return CompareRowTexts(first.cellTexts, second.cellTexts, sortColumn, sortAscending);
}

}  // namespace scanner_dialog
