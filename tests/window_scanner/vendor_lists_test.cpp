// The maker table: its file round trip, line rules, first-match search and
// the PC-maker markers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "full_disk.h"
#include "window_scanner/vendor_lists.h"
#include "window_scanner/vendor_table_text.h"

namespace window_scanner {
namespace {

// Wraps the built-in table's bytes as a view without copying; the length is passed explicitly, so
// the view does not stop at the first zero byte.
std::string_view BuiltInText() { return {VendorTableText, VendorTableTextSize}; }

// Counts CRLF pairs only, so a last line without a line end is not counted. The search restarts
// two past each hit, so "\r\n\r\n" counts as two lines. The built-in test compares this count with
// the number of entries.
std::size_t CountLines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

// Appends kVendorFileName straight to dir, so dir must already end in a separator, as directory()
// gives.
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

// Seven lines give six entries at matching indexes. "   ZAO NPK Rotek" loses its leading spaces,
// and the line without a bar adds nothing. Both 08-00-30 lines stay. For "AA-BB-CC| first |
// second", only the trimmed text between the first and second bar is kept.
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

// A bare LF ends a line as CRLF does, and text after the last line end still becomes an entry.
TEST(VendorTextTest, LastLineWithoutLineEndAndBareLfAreRead) {
  const VendorLists lists = ParseVendorText("00-00-01|A\n00-00-02|B");
  EXPECT_EQ(lists.prefixes, (std::vector<std::string>{"00-00-01", "00-00-02"}));
  EXPECT_EQ(lists.names, (std::vector<std::string>{"A", "B"}));
}

// "08-00-30-12-34-56" matches index 1 before the CERN row at index 3 is reached, so later
// duplicates never win. An empty address, a text shorter than a prefix and an empty table all give
// -1. Lowercase hex does not match the uppercase table.
TEST(VendorSearchTest, FirstMatchInTableOrderWins) {
  const VendorLists lists = ParseVendorText(kSmallTable);
  EXPECT_EQ(FindVendor(lists, "08-00-30-12-34-56"), 1);
  EXPECT_EQ(FindVendor(lists, "DC-37-52-00-00-01"), 5);
  EXPECT_EQ(FindVendor(lists, "dc-37-52-00-00-01"), -1);  // compared case-sensitively
  EXPECT_EQ(FindVendor(lists, ""), -1);
  EXPECT_EQ(FindVendor(lists, "08-00"), -1);
  EXPECT_EQ(FindVendor(VendorLists{}, "08-00-30-12-34-56"), -1);
}

// One row of the parameterised marker test: name becomes the test's suffix, maker is the text
// checked and pcMaker the expected answer.
struct MarkerCase {
  const char* name;
  const char* maker;
  bool pcMaker;
};

class PcMakerTest : public testing::TestWithParam<MarkerCase> {};

// The cases show markers are found anywhere in the text but with case. Capitalised "Computer"
// inside "MicroComputerWorks" matches, while lowercase "computers" and "lenovo" do not. "Intel
// Corp" without "Corporate" does not match, and an empty text matches nothing.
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

// Each test gets a fresh temporary directory, removed with its contents when the fixture ends.
// directory() adds the trailing slash that LoadVendorTable and VendorFile expect.
class LoadVendorTableTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  QString directory() const { return dir.path() + QLatin1Char('/'); }
};

// Loading the real text through a writable directory must give one entry per CRLF line. Each
// prefix must have the shape XX-XX-XX in uppercase hex, and each name must be non-empty and
// trimmed. No vendor file may be left behind.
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
    // FindVendor returns a signed index with -1 for no match, so the cast to size_t happens only
    // after the sign check.
    const std::ptrdiff_t i = FindVendor(lists, mac);
    return i < 0 ? std::string("<none>") : lists.names[static_cast<std::size_t>(i)];
  };
  EXPECT_EQ(maker("00-1B-21-01-00-21"), "Intel Corporate");
  EXPECT_EQ(maker("00-25-9E-01-00-20"), "HUAWEI TECHNOLOGIES CO.,LTD");
  // The built-in table starts with the same row as kSmallTable, showing that entries keep the
  // order of the text.
  EXPECT_EQ(lists.prefixes.front(), "00-22-72");
  EXPECT_EQ(lists.names.front(), "American Micro-Fuel Device Corp.");
}

// Three made-up rows are planted under the vendor name first. Getting six entries and no FF-FF-FF
// match shows the lists come from the text passed in, not from what was already on disk.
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
  // A directory path below the regular file "plain", where nothing can be created. The load must
  // then still give the same lists as the load through the writable directory.
  const QString unwritable = plain.fileName() + QStringLiteral("/");
  const VendorLists viaFile = LoadVendorTable(directory(), BuiltInText());
  const VendorLists direct = LoadVendorTable(unwritable, BuiltInText());
  EXPECT_EQ(direct.prefixes, viaFile.prefixes);
  EXPECT_EQ(direct.names, viaFile.names);
  EXPECT_FALSE(direct.prefixes.empty());
  // Only "plain" remains in the temporary directory, so neither load left a vendor file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain")});
}

// An entry planted under the vendor file's name: the start-up must write
// nothing through it, leave it as it is and still get the whole table.
struct PlantedCase {
  const char* name;
  bool needsRoot;  // planting another user's file takes chown
  // Plants the entry at vendorFile; what it points at, if anything, is target.
  std::function<bool(const QString& vendorFile, const QString& target)> plant;
};

// Lets gtest print a case by its name instead of dumping the bytes of a struct that holds a
// std::function.
void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

// Combines the fixture's temporary directory with a PlantedCase parameter.
class PlantedEntryTest : public LoadVendorTableTest, public testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedEntryTest, IsLeftAloneAndTheBuiltInTextIsRead) {
  // Skips before anything is created when the case needs chown and the process is not root.
  if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_TRUE(dir.isValid());
  const QString vendorFile = VendorFile(directory());
  // A file whose content must survive the load; the symlink cases point at it or at a name beside
  // it.
  const QString target = dir.filePath(QStringLiteral("precious"));
  QFile precious(target);
  ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
  precious.write("keep me\n");
  precious.close();
  ASSERT_TRUE(GetParam().plant(vendorFile, target));
  struct stat before {};
  // lstat records the planted entry itself, not what a symlink points at. Equal inode and mode
  // afterwards show the entry was neither replaced nor changed in type or permission bits.
  ASSERT_EQ(::lstat(QFile::encodeName(vendorFile).constData(), &before), 0);

  // The lists must equal a direct parse even though the vendor name is taken by something other
  // than a usable file of our own.
  const VendorLists lists = LoadVendorTable(directory(), kSmallTable);
  const VendorLists direct = ParseVendorText(kSmallTable);
  EXPECT_EQ(lists.prefixes, direct.prefixes);
  EXPECT_EQ(lists.names, direct.names);
  ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
  EXPECT_EQ(precious.readAll(), QByteArray("keep me\n"));
  struct stat after {};
  ASSERT_EQ(::lstat(QFile::encodeName(vendorFile).constData(), &after), 0) << "the planted entry is gone";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedEntryTest,
    testing::Values(
        PlantedCase{"SymlinkToAFile", false,
                    [](const QString& file, const QString& target) { return QFile::link(target, file); }},
        PlantedCase{"DanglingSymlink", false,
                    [](const QString& file, const QString& target) {
                      // Points at "precious.new", which does not exist, so the link dangles.
                      return QFile::link(target + QStringLiteral(".new"), file);
                    }},
        PlantedCase{"Fifo", false,
                    [](const QString& file, const QString&) {
                      // A plain open of a FIFO blocks until the other end opens, so the test would
                      // hang if the load opened this entry.
                      return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0;
                    }},
        PlantedCase{"Directory", false,
                    [](const QString& file, const QString&) { return QDir().mkdir(file); }},
        PlantedCase{"AnotherUsersFile", true,
                    [](const QString& file, const QString&) {
                      QFile other(file);
                      if (!other.open(QIODevice::WriteOnly)) return false;
                      other.write("theirs\n");
                      other.close();
                      // Hands the file to another uid and gid, which needs root. Returning false
                      // on failure makes the case fail rather than test a file this process still
                      // owns.
                      return ::chown(QFile::encodeName(file).constData(), 65534, 65534) == 0;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks that nothing is created at the link's target path, which the inode and mode checks of the
// parameterised dangling-link case would not catch.
TEST_F(LoadVendorTableTest, DanglingSymlinkCreatesNothingAtItsTarget) {
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath(QStringLiteral("made-through-link"));
  ASSERT_TRUE(QFile::link(target, VendorFile(directory())));
  LoadVendorTable(directory(), kSmallTable);
  EXPECT_FALSE(QFile::exists(target));
}

// A hard link of our own to another file is a regular file we own: it is
// replaced by a new file, never written into, so the linked file keeps its
// content.
TEST_F(LoadVendorTableTest, HardLinkedFileIsReplacedNotWrittenInto) {
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath(QStringLiteral("precious"));
  QFile precious(target);
  ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
  precious.write("keep me\n");
  precious.close();
  // ::link gives the same inode a second name, so any write through the vendor name in place would
  // show up in "precious".
  ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(VendorFile(directory())).constData()), 0);
  const VendorLists lists = LoadVendorTable(directory(), kSmallTable);
  EXPECT_EQ(lists.prefixes.size(), 6u);
  ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
  EXPECT_EQ(precious.readAll(), QByteArray("keep me\n"));
  EXPECT_FALSE(QFile::exists(VendorFile(directory())));
}

// A program folder on a disk too small for the table: the part written is
// removed again and the lists come whole from the built-in text.
TEST_F(LoadVendorTableTest, FullDiskLeavesNoFileAndStillGivesTheWholeTable) {
  // Mounting the small disk needs privileges; without them the test is skipped.
  if (!test::FullDisk::CanMount()) GTEST_SKIP() << "needs root";
  ASSERT_TRUE(dir.isValid());
  const QString mountPoint = dir.filePath(QStringLiteral("disk"));
  ASSERT_TRUE(QDir().mkdir(mountPoint));
  test::FullDisk disk;
  // An empty string from Mount is taken as success; any other text fails the assertion and is
  // shown.
  ASSERT_EQ(disk.Mount(mountPoint), QString());
  const VendorLists lists = LoadVendorTable(mountPoint + QLatin1Char('/'), BuiltInText());
  const VendorLists direct = ParseVendorText(BuiltInText());
  EXPECT_EQ(lists.prefixes, direct.prefixes);
  EXPECT_EQ(lists.names, direct.names);
  // Hidden entries are listed too, so a leftover dot file or partial file would also fail the
  // check.
  EXPECT_TRUE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Two copies of the program starting from one directory write, read and
// delete the same file at once; each must still get its own table whole.
TEST_F(LoadVendorTableTest, CopiesLoadingFromOneDirectoryAtOnceEachGetTheirTable) {
  ASSERT_TRUE(dir.isValid());
  const VendorLists big = ParseVendorText(BuiltInText());
  const VendorLists small = ParseVendorText(kSmallTable);
  // Atomic because all four threads increment it concurrently.
  std::atomic<int> wrong{0};
  std::vector<std::thread> copies;
  for (int copy = 0; copy < 4; ++copy) {
    copies.emplace_back([&, copy] {
      // Even copies load the built-in text and odd copies the small table. A copy that read the
      // other copy's file would get lists of the wrong size and be counted.
      const bool useBig = copy % 2 == 0;
      for (int round = 0; round < 10; ++round) {
        const VendorLists lists = LoadVendorTable(directory(), useBig ? BuiltInText() : kSmallTable);
        const VendorLists& expected = useBig ? big : small;
        if (lists.prefixes != expected.prefixes || lists.names != expected.names) ++wrong;
      }
    });
  }
  // All threads are joined before the check, so the count is final.
  for (std::thread& copy : copies) copy.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace window_scanner
