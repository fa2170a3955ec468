// The result filter's pure part: ASCII-only folding, the byte-wise match
// over UTF-8 fields, and the cached records made from cell texts.
#include "scanner_dialog/result_filter.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/platform/row_printing.h"

using namespace scanner_dialog;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

struct FoldCase {
  const char* name;
  std::string text;
  std::string folded;
};

class LowerCase : public testing::TestWithParam<FoldCase> {};

TEST_P(LowerCase, FoldsAsciiLettersOnly) {
  std::string text = GetParam().text;
  // LowerCaseText folds in place and returns its own argument; comparing the addresses shows that
  // no copy is returned.
  EXPECT_EQ(&LowerCaseText(text), &text);
  EXPECT_EQ(text, GetParam().folded);
}

// '@', '[', '`' and '{' sit next to the letter ranges and stay unchanged, as do the UTF-8 bytes C3
// 84 of 'Ä', so only the bytes 'A' to 'Z' are changed.
INSTANTIATE_TEST_SUITE_P(
    Texts, LowerCase,
    testing::Values(FoldCase{"MacText", "00-1B-2F-AA-0C-FF", "00-1b-2f-aa-0c-ff"},
                    FoldCase{"LettersAroundTheRange", "@AZ[`az{", "@az[`az{"},
                    FoldCase{"ChineseBytesUnchanged", "Intel Corporate/美国", "intel corporate/美国"},
                    FoldCase{"NonAsciiCapitalStays", "\xC3\x84RGER", "\xC3\x84rger"},  // Ä is not folded
                    FoldCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

// A mixed-case host name and an upper-case MAC let the match cases tell case-sensitive from folded
// searching; the number 12 is there to show it is never searched.
const CachedRecord kRecord{12, "198.18.1.20", "00-25-9E-01-00-AA", "Alpha.Lab", "华为/中国"};

struct MatchCase {
  const char* name;
  std::string filter;
  bool caseSensitive;
  bool shown;
};

class FilterMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(FilterMatch, ShownWhenAnyFieldHoldsTheFilter) {
  // Each text field is searched separately for the whole filter, so "AA198" fails even though the
  // MAC ends in AA and the IP begins with 198; an empty filter matches every record.
  EXPECT_EQ(RecordMatchesFilter(kRecord, GetParam().filter, GetParam().caseSensitive), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterMatch,
    testing::Values(MatchCase{"EmptyShowsAll", "", true, true},
                    MatchCase{"TickedLowerMissesUpperMac", "aa", true, false},
                    MatchCase{"UntickedLowerMatchesUpperMac", "aa", false, true},
                    MatchCase{"TickedSameCase", "AA", true, true},
                    MatchCase{"UntickedUpperMatchesMixedHost", "ALPHA.LAB", false, true},
                    MatchCase{"TickedUpperMissesMixedHost", "ALPHA", true, false},
                    MatchCase{"AddressPart", "18.1.2", true, true},
                    MatchCase{"ChineseVendor", "华为", false, true},
                    MatchCase{"ChineseVendorTicked", "为/中", true, true},
                    MatchCase{"OtherChinese", "中兴", false, false},
                    MatchCase{"NotAcrossTwoFields", "AA198", false, false},
                    MatchCase{"RowNumberIsNotSearched", "12", false, false},
                    MatchCase{"NothingHoldsIt", "zz", false, false}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// No copy of a fixed size: a filter far beyond 68 bytes and a cell far
// beyond its record field are compared whole.
TEST(FilterMatchLong, LongFilterAndLongCellsAreComparedWhole) {
  CachedRecord record = kRecord;
  record.hostName = std::string(300, 'x') + "TAIL";
  // Unticked, both sides are folded, so a run of 100 'X' plus "tail" is found inside 300 'x' plus
  // "TAIL".
  EXPECT_TRUE(RecordMatchesFilter(record, std::string(100, 'X') + "tail", false));
  // Ticked, 301 'x' is one byte longer than the run of 'x' in the host name and is not found.
  EXPECT_FALSE(RecordMatchesFilter(record, std::string(301, 'x'), true));
  record.ipText = std::string(40, '1') + "end";  // far beyond 16 bytes
  EXPECT_TRUE(RecordMatchesFilter(record, "1end", true));
}

struct CellsCase {
  const char* name;
  QStringList cells;
  CachedRecord record;
};

class RecordFromCells : public testing::TestWithParam<CellsCase> {};

TEST_P(RecordFromCells, NumberAndTextsOfTheRow) {
  // The number is read from the leading digits of cell 0, whether or not a dot follows, and an
  // overlong number becomes INT_MAX; missing cells become empty texts, and present ones are kept
  // byte for byte, trailing spaces included.
  EXPECT_EQ(CachedRecordFromCells(GetParam().cells), GetParam().record);
}

// 200 CJK characters, 600 bytes in UTF-8, show that long cells are not cut to a field size.
const QString kLongName = QString(200, QChar(u'名'));

INSTANTIATE_TEST_SUITE_P(
    Rows, RecordFromCells,
    testing::Values(
        CellsCase{"ScanRow",
                  {"12.", "198.18.1.20 ", "00-25-9E-01-00-20", "alpha", "华为/中国"},
                  {12, "198.18.1.20 ", "00-25-9E-01-00-20", "alpha", "华为/中国"}},
        CellsCase{"ReAddedRow", {"7", "10.0.0.1", "目标主机拒绝查询", " ", ""}, {7, "10.0.0.1", "目标主机拒绝查询", " ", ""}},
        CellsCase{"NumberTooLong", {"99999999999999999999.", "", "", "", ""}, {INT_MAX, "", "", "", ""}},
        CellsCase{"MissingCells", {"3."}, {3, "", "", "", ""}},
        CellsCase{"LongCellsKeptWhole",
                  {"1.", "198.18.1.200.extra", "m", kLongName, kLongName},
                  {1, "198.18.1.200.extra", "m", kLongName.toStdString(), kLongName.toStdString()}}),
    [](const testing::TestParamInfo<CellsCase>& info) { return std::string(info.param.name); });

TEST(ShownRow, NumberWithoutItsDotThenTheFourTexts) {
  const QStringList cells = ShownRowTexts(kRecord);
  // The number loses its dot, and the four texts are shown unchanged.
  EXPECT_EQ(cells, (QStringList{"12", "198.18.1.20", "00-25-9E-01-00-AA", "Alpha.Lab", "华为/中国"}));
  // Read back and shown again, a row stays as it is.
  EXPECT_EQ(ShownRowTexts(CachedRecordFromCells(cells)), cells);
}

}  // namespace
