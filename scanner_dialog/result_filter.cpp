/*
 * Keeps result rows as UTF-8 byte strings for the filter: CachedRecordFromCells copies a list row
 * in, RecordMatchesFilter decides whether it shows, and ShownRowTexts turns it back into cells.
 */
#include "scanner_dialog/result_filter.h"

#include "scanner_dialog/range_input.h"

namespace scanner_dialog {

ResultFilterCache resultFilterCache;

std::string& LowerCaseText(std::string& text) {
  for (char& byte : text) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return text;
}

CachedRecord CachedRecordFromCells(const QStringList& cells) {
  auto cell = [&cells](int column) { return cells.value(column).toStdString(); };
  // Only the type cell's leading number is kept, so "12." comes back from ShownRowTexts as "12".
  return {LeadingNumber(cells.value(0)), cell(1), cell(2), cell(3), cell(4)};
}

bool RecordMatchesFilter(const CachedRecord& record, const std::string& filter, bool caseSensitive) {
  if (filter.empty()) return true;
  const std::string* fields[] = {&record.macText, &record.ipText, &record.hostName, &record.vendorText};
  if (caseSensitive) {
    for (const std::string* field : fields) {
      if (field->find(filter) != std::string::npos) return true;
    }
    return false;
  }
  // Each field is folded in a copy, so the cached records keep their case.
  std::string folded = filter;
  LowerCaseText(folded);
  for (const std::string* field : fields) {
    std::string copy = *field;
    if (LowerCaseText(copy).find(folded) != std::string::npos) return true;
  }
  return false;
}

QStringList ShownRowTexts(const CachedRecord& record) {
  return {QString::number(record.rowNumber), QString::fromStdString(record.ipText),
          QString::fromStdString(record.macText), QString::fromStdString(record.hostName),
          QString::fromStdString(record.vendorText)};
}

}  // namespace scanner_dialog
