// The result filter and Clear: the list rebuilt from the local rows and a
// selection of the cached result rows.
#include <climits>

#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/result_filter.h"

namespace scanner_dialog {

void CMACDlg::OnFilterUpdate() {
  UpdateData(true);
  const std::string filter = filterText.toStdString();
  ResultFilterCache& cache = resultFilterCache;

  if (cache.cacheBuilt == 0) {
    // Every row below the local rows is a result row, in the list's order
    // of this moment (a sort since the last scan included).
    cache.cachedRecords.clear();
    for (int r = LocalRowCount(); r < resultList->RowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < resultList->ColumnCount(); ++c) cells.append(resultList->CellText(r, c));
      cache.cachedRecords.push_back(CachedRecordFromCells(cells));
    }
  }
  if (cache.cacheBuilt < INT_MAX) ++cache.cacheBuilt;

  resultList->RemoveAllRows();
  AppendLocalRows();
  for (const CachedRecord& record : cache.cachedRecords) {
    if (RecordMatchesFilter(record, filter, caseSensitive != 0)) resultList->AppendRow(ShownRowTexts(record));
  }
}

void CMACDlg::OnClear() {
  resultFilterCache.cacheBuilt = 0;
  if (resultList->RowCount() == LocalRowCount()) return;
  resultList->RemoveAllRows();
  AppendLocalRows();
}

}  // namespace scanner_dialog
