#pragma once
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace scanner_dialog {

// The result filter's pure part: the cached copies of the result rows and
// the match of a filter text against them. Texts are UTF-8 bytes.

// One result row as the filter keeps it. The fields grow with their cells,
// so no cell is cut and none spills into the next.
struct CachedRecord {
  int32_t rowNumber = 0;  // the type cell's leading number: "12." gives 12
  std::string ipText;
  std::string macText;
  std::string hostName;
  std::string vendorText;
  bool operator==(const CachedRecord&) const = default;
};

// The copy of the list's result rows that the filter shows a selection of.
// Process-wide, UI thread only.
struct ResultFilterCache {
  // The result rows, in the list's order when the cache was built.
  std::vector<CachedRecord> cachedRecords;
  // 0: stale, built again at the next filter edit; raised at every edit.
  int cacheBuilt = 0;
};
extern ResultFilterCache resultFilterCache;

// Lower-cases the bytes 'A' to 'Z' in place and leaves every other byte,
// those of multi-byte UTF-8 characters included; returns the text.
std::string& LowerCaseText(std::string& text);

// The record of a row from its five cell texts (type, IP, MAC, host name,
// vendor); missing cells count as empty.
CachedRecord CachedRecordFromCells(const QStringList& cells);

// True when the filter occurs as a byte string in the record's MAC, IP,
// host-name or vendor text; without caseSensitive both sides are compared
// with ASCII letters lower-cased. The empty filter matches every record.
// UTF-8 is self-synchronising, so a byte match of a whole UTF-8 filter
// never starts or ends inside a character.
bool RecordMatchesFilter(const CachedRecord& record, const std::string& filter, bool caseSensitive);

// The cells of a re-added row: the row number without its dot, then IP,
// MAC, host name and vendor.
QStringList ShownRowTexts(const CachedRecord& record);

}  // namespace scanner_dialog
