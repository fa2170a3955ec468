// The maker table: its file round trip, line rules, first-match search and
// the PC-maker markers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "window_scanner/vendor_lists.h"
#include "window_scanner/vendor_table_text.h"

namespace window_scanner {
namespace {

std::string_view BuiltInText() { return {VendorTableText, VendorTableTextSize}; }

std::size_t CountLines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

QString VendorFile(const QString& dir) { return dir + QString::fromUtf8(kVendorFileName); }

// A small table with the shapes the built-in one has: leading spaces, a
// prefix on two lines, a line with two bars and a line without one.
constexpr std::string_view kSmallTable =
    "00-22-72|American Micro-Fuel Device Corp.\r\n"
    "08-00-30|NETWORK RESEARCH CORPORATION\r\n"
    "48-29-E4|   ZAO NPK Rotek\r\n"
    "no bar on this line\r\n"
    "08-00-30|CERN\r\n"
    "AA-BB-CC| first | second\r\n"
    "DC-37-52|GE\r\n";

TEST(VendorTextTest, LinesBecomeTrimmedParallelEntries) {
  const VendorLists lists = ParseVendorText(kSmallTable);
  const std::vector<std::string> prefixes{"00-22-72", "08-00-30", "48-29-E4",
                                          "08-00-30", "AA-BB-CC", "DC-37-52"};
  const std::vector<std::string> names{"American Micro-Fuel Device Corp.",
                                       "NETWORK RESEARCH CORPORATION",
                                       "ZAO NPK Rotek",
                                       "CERN",
                                       "first",
                                       "GE"};
  EXPECT_EQ(lists.prefixes, prefixes);
  EXPECT_EQ(lists.names, names);
}

TEST(VendorTextTest, LastLineWithoutLineEndAndBareLfAreRead) {
  const VendorLists lists = ParseVendorText("00-00-01|A\n00-00-02|B");
  EXPECT_EQ(lists.prefixes, (std::vector<std::string>{"00-00-01", "00-00-02"}));
  EXPECT_EQ(lists.names, (std::vector<std::string>{"A", "B"}));
}

TEST(VendorSearchTest, FirstMatchInTableOrderWins) {
  const VendorLists lists = ParseVendorText(kSmallTable);
  EXPECT_EQ(FindVendor(lists, "08-00-30-12-34-56"), 1);
  EXPECT_EQ(FindVendor(lists, "DC-37-52-00-00-01"), 5);
  EXPECT_EQ(FindVendor(lists, "dc-37-52-00-00-01"), -1);  // compared case-sensitively
  EXPECT_EQ(FindVendor(lists, ""), -1);
  EXPECT_EQ(FindVendor(lists, "08-00"), -1);
  EXPECT_EQ(FindVendor(VendorLists{}, "08-00-30-12-34-56"), -1);
}

struct MarkerCase {
  const char* name;
  const char* maker;
  bool pcMaker;
};

class PcMakerTest : public testing::TestWithParam<MarkerCase> {};

TEST_P(PcMakerTest, MarkersAreCaseSensitiveSubstrings) {
  EXPECT_EQ(HasPcMakerMarker(GetParam().maker), GetParam().pcMaker);
}

INSTANTIATE_TEST_SUITE_P(
    Makers, PcMakerTest,
    testing::Values(MarkerCase{"Intel", "Intel Corporate", true},
                    MarkerCase{"IntelWithoutCorporate", "Intel Corp", false},
                    MarkerCase{"AsusInsideName", "ASUSTek COMPUTER INC.", true},
                    MarkerCase{"ComputerInsideLongerWord", "Supercomputers Ltd", false},
                    MarkerCase{"ComputerCapitalInsideWord", "MicroComputerWorks", true},
                    MarkerCase{"LowerCaseLenovoIsNoMarker", "lenovo mobile", false},
                    MarkerCase{"Lenovo", "Lenovo Mobile Communication Technology Ltd.", true},
                    MarkerCase{"GigaByte", "GIGA-BYTE TECHNOLOGY CO.,LTD.", true},
                    MarkerCase{"Msi", "Micro-Star INTL CO., LTD. MSI Technology", true},
                    MarkerCase{"Colorful", "Colorful Technology Ltd.", true},
                    MarkerCase{"Biostar", "BIOSTAR Microtech Int'l Corp.", true},
                    MarkerCase{"Huawei", "HUAWEI TECHNOLOGIES CO.,LTD", false},
                    MarkerCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

class LoadVendorTableTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  QString directory() const { return dir.path() + QLatin1Char('/'); }
};

TEST_F(LoadVendorTableTest, BuiltInTableGivesOneEntryPerLineAndRemovesItsFile) {
  ASSERT_TRUE(dir.isValid());
  const VendorLists lists = LoadVendorTable(directory(), BuiltInText());
  EXPECT_EQ(lists.prefixes.size(), CountLines(BuiltInText()));
  EXPECT_EQ(lists.names.size(), lists.prefixes.size());
  EXPECT_FALSE(QFile::exists(VendorFile(directory())));
  const QRegularExpression prefixShape(QStringLiteral("^[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}$"));
  for (const std::string& prefix : lists.prefixes)
    ASSERT_TRUE(prefixShape.match(QString::fromStdString(prefix)).hasMatch()) << prefix;
  for (const std::string& name : lists.names) {
    ASSERT_FALSE(name.empty());
    ASSERT_NE(name.front(), ' ') << name;
    ASSERT_NE(name.back(), ' ') << name;
  }
  // Spot checks against well-known registry rows.
  const auto maker = [&](std::string_view mac) {
    const std::ptrdiff_t i = FindVendor(lists, mac);
    return i < 0 ? std::string("<none>") : lists.names[static_cast<std::size_t>(i)];
  };
  EXPECT_EQ(maker("00-1B-21-01-00-21"), "Intel Corporate");
  EXPECT_EQ(maker("00-25-9E-01-00-20"), "HUAWEI TECHNOLOGIES CO.,LTD");
  EXPECT_EQ(lists.prefixes.front(), "00-22-72");
  EXPECT_EQ(lists.names.front(), "American Micro-Fuel Device Corp.");
}

TEST_F(LoadVendorTableTest, FileLeftByAnEarlierRunIsReplacedAndRemoved) {
  ASSERT_TRUE(dir.isValid());
  QFile stale(VendorFile(directory()));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("FF-FF-FF|Stale Maker\r\n11-22-33|Another\r\n11-22-34|And one more\r\n");
  stale.close();
  const VendorLists lists = LoadVendorTable(directory(), kSmallTable);
  EXPECT_EQ(lists.prefixes.size(), 6u);
  EXPECT_EQ(FindVendor(lists, "FF-FF-FF-00-00-00"), -1);
  EXPECT_FALSE(QFile::exists(VendorFile(directory())));
}

TEST_F(LoadVendorTableTest, UnwritableDirectoryStillGivesTheSameLists) {
  ASSERT_TRUE(dir.isValid());
  // A directory below a regular file cannot be written, even as root.
  QFile plain(dir.path() + QStringLiteral("/plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QString unwritable = plain.fileName() + QStringLiteral("/");
  const VendorLists viaFile = LoadVendorTable(directory(), BuiltInText());
  const VendorLists direct = LoadVendorTable(unwritable, BuiltInText());
  EXPECT_EQ(direct.prefixes, viaFile.prefixes);
  EXPECT_EQ(direct.names, viaFile.names);
  EXPECT_FALSE(direct.prefixes.empty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")});
}

// Two copies of the program starting from one directory write, read and
// delete the same file at once; each must still get its own table whole.
TEST_F(LoadVendorTableTest, CopiesLoadingFromOneDirectoryAtOnceEachGetTheirTable) {
  ASSERT_TRUE(dir.isValid());
  const VendorLists big = ParseVendorText(BuiltInText());
  const VendorLists small = ParseVendorText(kSmallTable);
  std::atomic<int> wrong{0};
  std::vector<std::thread> copies;
  for (int copy = 0; copy < 4; ++copy) {
    copies.emplace_back([&, copy] {
      const bool useBig = copy % 2 == 0;
      for (int round = 0; round < 10; ++round) {
        const VendorLists lists = LoadVendorTable(directory(), useBig ? BuiltInText() : kSmallTable);
        const VendorLists& expected = useBig ? big : small;
        if (lists.prefixes != expected.prefixes || lists.names != expected.names) ++wrong;
      }
    });
  }
  for (std::thread& copy : copies) copy.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace window_scanner
