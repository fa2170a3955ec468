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
    EXPECT_NE(line.back(), ' ') << line;
  }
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
    std::string name = rows[i].name;
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string expected = a.substr(0, 2) + "-" + a.substr(2, 2) + "-" + a.substr(4, 2) + "|" + name;
    ASSERT_EQ(lines[i], expected) << "line " << i + 1;
  }
}

}  // namespace
