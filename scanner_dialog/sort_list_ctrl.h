#pragma once
#include <QMetaType>
#include <QStringList>
#include <QTableWidget>
#include <cstdint>

namespace scanner_dialog {

class CSortHeaderCtrl;

// The item data of every row: a private copy of each cell text as the row
// was appended (the sort compares these, never the cells themselves) and a
// tag word.
struct RowTexts {
  QStringList cellTexts;
  int32_t rowTag = 0;
};

// The results list: a report view (full-row select, info tips, grid lines,
// columns reordered by dragging their headers) whose rows sort by a header
// click.
// Column 0 holds the row type ("本机" or a row number) and never sorts.
//
// Threads: every member runs on the UI thread; workers append through the
// scan's dialog port, which hands the call over. AppendRow stops the
// program when called from another thread. Because the row and its
// RowTexts are made in one step of the UI thread, no sort ever sees a row
// without its copies.
class CSortListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  explicit CSortListCtrl(QWidget* parent = nullptr);
  ~CSortListCtrl() override;

  // Adds one left-aligned column per item of `spec`, after the columns made
  // so far. Items are "title,width" separated by ';'; the width is read as
  // atoi reads it, -1 keeps the default width; a piece without ',' ends the
  // list. Returns true.
  bool DefineColumns(const QString& spec);

  // Appends a row at the end from one text per column (ColumnCount() of
  // them; missing texts count as empty, extra ones are ignored) and returns
  // its index, or -1 when no column is defined. UI thread only.
  int AppendRow(const QStringList& texts);

  int RowCount() const;
  // The text that the cell shows; empty for a cell outside the list.
  QString CellText(int row, int column) const;
  void RemoveAllRows();
  void RemoveRow(int row);
  // Sets a cell's text and, when it exists, the row's copy of it.
  bool SetCellText(int row, int column, const QString& text);
  bool SetRowTag(int row, int32_t tag);
  int32_t GetRowTag(int row) const;
  // The row's private copies (empty list for a row outside the list).
  QStringList GetRowTexts(int row) const;

  // Column widths from the profile: section "ListCtrls", value named after
  // the list's objectName; applied only when the stored count matches.
  void RestoreColumnWidths();
  // Writes the widths there (nothing in the program calls it).
  void StoreColumnWidths();

  // Stores column and direction; column 0 stops there, any other column
  // moves the header's arrow and reorders the rows. Selected rows and the
  // current row stay with their hosts.
  void SortByColumn(int column, bool ascending);
  // The comparison of the sort: negative puts `first` before `second`.
  int CompareRows(const RowTexts& first, const RowTexts& second) const;

  int ColumnCount() const { return columnCount; }
  int SortColumn() const { return sortColumn; }
  bool SortAscending() const { return sortAscending; }
  CSortHeaderCtrl* SortHeader() const { return sortHeader; }

 protected:
  void changeEvent(QEvent* event) override;
  // Info tips: a cell whose text is cut off shows it whole under the mouse.
  bool viewportEvent(QEvent* event) override;

 private:
  void FitRowHeight();
  void OnColumnHeaderClick(int column);

  CSortHeaderCtrl* sortHeader;
  int columnCount = 0;
  int sortColumn = -1;
  bool sortAscending = true;
};

}  // namespace scanner_dialog

Q_DECLARE_METATYPE(scanner_dialog::RowTexts)
