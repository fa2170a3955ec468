// Lantrova005's built-in vendor text: its line form, and its lines against
// the MA-L registry rows they come from, in registry order.
#include "window_scanner/vendor_table_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/vendor_directory/registry_csv.h"

namespace {

std::string_view Text() { return {window_scanner::VendorTableText, window_scanner::VendorTableTextSize}; }

// Lines without their CR LF; a text whose last line lacks CR LF, or with a
// CR or LF elsewhere, fails the test.
std::vector<std::string_view> Lines() {
  std::vector<std::string_view> lines;
  std::string_view rest = Text();
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    EXPECT_NE(end, std::string_view::npos) << "last line without CR LF";
    if (end == std::string_view::npos) break;
    const std::string_view line = rest.substr(0, end);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << line;
    lines.push_back(line);
    rest.remove_prefix(end + 2);
  }
  return lines;
}

bool IsHexUpper(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

TEST(WindowVendorText, SizeCountsTheBytesWithoutTheTerminator) {
  ASSERT_GT(window_scanner::VendorTableTextSize, 0u);
  EXPECT_EQ(window_scanner::VendorTableText[window_scanner::VendorTableTextSize], '\0');
  EXPECT_EQ(std::strlen(window_scanner::VendorTableText), window_scanner::VendorTableTextSize);
}

TEST(WindowVendorText, EveryLineIsPrefixBarName) {
  const std::vector<std::string_view> lines = Lines();
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    SCOPED_TRACE("line " + std::to_string(i + 1));
    ASSERT_GT(line.size(), 9u);
    for (int p : {0, 1, 3, 4, 6, 7}) EXPECT_TRUE(IsHexUpper(line[p])) << line;
    EXPECT_EQ(line[2], '-');
    EXPECT_EQ(line[5], '-');
    EXPECT_EQ(line[8], '|');
    EXPECT_EQ(line.find('|', 9), std::string_view::npos) << line;
    // No trailing blank and no quotation mark reaches the grid.
    EXPECT_NE(line.back(), ' ') << line;
    EXPECT_NE(line.back(), '\t') << line;
    for (const char* mark : {"\"", "“", "”", "«", "»"}) EXPECT_EQ(line.find(mark), std::string_view::npos) << line;
  }
}

// The lines that tell whether the text is what users should see: the first
// lines, the two-byte and the longest name, names with leading spaces, and
// registry names that carried quotation marks or a trailing TAB.
TEST(WindowVendorText, TellingLines) {
  const std::vector<std::string_view> lines = Lines();
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[0], "00-22-72|American Micro-Fuel Device Corp.");
  EXPECT_EQ(lines[1], "00-D0-EF|IGT");
  EXPECT_EQ(lines[2], "08-61-95|Rockwell Automation");
  const auto lineOf = [&](std::string_view prefix) {
    for (std::string_view line : lines) {
      if (line.substr(0, 8) == prefix) return line;
    }
    return std::string_view("<none>");
  };
  EXPECT_EQ(lineOf("48-29-E4"), "48-29-E4|   ZAO NPK Rotek");
  EXPECT_EQ(lineOf("00-1E-CB"), "00-1E-CB|RPC Energoautomatika Ltd");
  EXPECT_EQ(lineOf("00-1F-0B"), "00-1F-0B|Federal State Unitary Enterprise Industrial Union Electropribor");
  EXPECT_EQ(lineOf("90-12-34"), "90-12-34|Shenzhen YOUHUA Technology Co., Ltd");
  EXPECT_EQ(lineOf("DC-37-52"), "DC-37-52|GE");
  EXPECT_EQ(lineOf("F8-7D-76"), "F8-7D-76|Apple, Inc.");
  std::size_t longest = 0;
  std::string_view longestLine;
  std::size_t leadingSpaces = 0;
  for (std::string_view line : lines) {
    if (line.size() - 9 > longest) {
      longest = line.size() - 9;
      longestLine = line;
    }
    leadingSpaces += line[9] == ' ';
  }
  EXPECT_EQ(longest, 93u);
  EXPECT_EQ(longestLine.substr(0, 8), "C0-53-36");
  EXPECT_EQ(leadingSpaces, 38u);
}

// The registry's rows come first, in registry order; the program's own extra
// lines follow them.
TEST(WindowVendorText, LinesAreTheRegistryRowsInOrderThenTheExtraLines) {
  const auto rows = vendor_test::ReadRegistryCsv(vendor_test::RegistryPath("oui.csv"));
  const std::vector<std::string_view> lines = Lines();
  ASSERT_EQ(lines.size(), rows.size() + 1);
  EXPECT_EQ(lines.back(), "80-7C-62|Hangzhou Hikvision Digital Technology Co.,Ltd.");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& a = rows[i].assignment;
    const std::string prefix = a.substr(0, 2) + "-" + a.substr(2, 2) + "-" + a.substr(4, 2) + "|";
    ASSERT_EQ(lines[i].substr(0, 9), prefix) << "line " << i + 1;
    // Names the registry spells plainly stand as they are; the others lose
    // their quotation marks or trailing blanks (TellingLines).
    const std::string& name = rows[i].name;
    if (name.find('"') == std::string::npos && name.back() != ' ' && name.back() != '\t') {
      ASSERT_EQ(lines[i].substr(9), name) << "line " << i + 1;
    }
  }
}

}  // namespace
