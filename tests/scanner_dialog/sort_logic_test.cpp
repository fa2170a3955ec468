// The results list's comparisons, its stable sort, the header's geometry and
// the column-width archive, without widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "scanner_dialog/row_compare.h"
#include "scanner_dialog/sort_header_ctrl.h"

using namespace scanner_dialog;

namespace {

// Reduces a comparison to -1, 0 or 1, since only the sign of a comparator's result is promised.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareKinds, FirstTextDecidesTheKind) {
  struct Row {
    const char* text;
    CompareKind kind;
  };
  // Empty text and any text made only of digits and dots, even "..." or "12.", is address kind.
  // Exactly two-digit day, two-digit month and four-digit year separated by slashes is date kind.
  // Anything else is text, including a trailing space, a one-digit day or dashes.
  const Row rows[] = {
      {"", CompareKind::kAddress},           {"192.168.1.9", CompareKind::kAddress},
      {"12.", CompareKind::kAddress},         {"...", CompareKind::kAddress},
      {"01/02/2020", CompareKind::kDate},     {"1/02/2020", CompareKind::kText},
      {"01-02-2020", CompareKind::kText},     {"01/02/20201", CompareKind::kText},
      {"192.168.1.9 ", CompareKind::kText},   {"00-1B-21-01-00-0A", CompareKind::kText},
      {"Unknown", CompareKind::kText},        {"本机", CompareKind::kText},
  };
  for (const Row& row : rows) EXPECT_EQ(KindOf(QString::fromUtf8(row.text)), row.kind) << row.text;
}

TEST(CompareAsIPv4, ByValueUnsignedWithNonAddressesAsAllOnes) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  };
  const Row rows[] = {
      {"192.168.1.9", "192.168.1.10", -1},  {"10.0.0.1", "9.255.255.255", 1},
      {"200.0.0.1", "100.0.0.1", 1},        {"1.2.3.4", "1.2.3.4", 0},
      {"", "255.255.255.254", 1},           {"", "", 0},
      {"abc", "1.1.1.1", 1},                {"255.255.255.255", "", 0},
      {"1.2.3.4.5", "255.255.255.254", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CompareAsIPv4(row.a, row.b), row.sign) << row.a << " vs " << row.b;
  }
}

TEST(CompareDayMonthYear, YearThenMonthThenDay) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  };
  // A text that is not a full date, such as "x" or "05/05/20", sorts before any valid date.
  const Row rows[] = {
      {"31/12/2019", "01/01/2020", -1}, {"01/02/2020", "31/01/2020", 1}, {"02/01/2020", "01/01/2020", 1},
      {"05/05/2020", "05/05/2020", 0},  {"05/05/2020", "x", 1},          {"05/05/2020", "05/05/20", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CompareDayMonthYear(row.a, row.b), row.sign) << row.a << " vs " << row.b;
  }
}

QStringList Row(const char* type, const char* ip, const char* host = "") {
  // Five cells in column order: type, IP, an empty MAC, host and an empty vendor.
  return {QString::fromUtf8(type), QString::fromUtf8(ip), QString(), QString::fromUtf8(host), QString()};
}

TEST(CompareRowTexts, LocalFirstRowComparesEqualInBothDirections) {
  const QStringList local = Row("本机", "198.18.1.10");
  const QStringList result = Row("1.", "1.1.1.1");
  // A local row as the first argument compares equal in either direction, so a sort never moves it
  // behind another row.
  EXPECT_EQ(CompareRowTexts(local, result, 1, true), 0);
  EXPECT_EQ(CompareRowTexts(local, result, 1, false), 0);
  // A local row second is compared like any row.
  EXPECT_EQ(Sign(CompareRowTexts(result, local, 1, true)), -1);
}

TEST(CompareRowTexts, DescendingSwapsButKeepsTheFirstRowsKind) {
  // "10.0.0.1 " (a listed IP with its trailing space) is text; "9.0.0.1" an
  // address. Text order puts "10..." first, address order "9..." first.
  const QStringList spaced = Row("1.", "10.0.0.1 ");
  const QStringList plain = Row("2.", "9.0.0.1");
  // As text, '1' is below '9', so the spaced row sorts first.
  EXPECT_LT(CompareRowTexts(spaced, plain, 1, true), 0);   // text kind
  EXPECT_LT(CompareRowTexts(plain, spaced, 1, true), 0);   // address kind
  EXPECT_GT(CompareRowTexts(spaced, plain, 1, false), 0);  // text kind, swapped
  EXPECT_GT(CompareRowTexts(plain, spaced, 1, false), 0);  // address kind, swapped
}

TEST(CompareRowTexts, UnknownAgainstAnAddressDependsOnWhichComesFirst) {
  const QStringList unknown = Row("1.", "1.1.1.1", "Unknown");
  const QStringList address = Row("2.", "1.1.1.2", "198.18.1.20");
  // Address kind: "Unknown" counts as all ones, after every address.
  EXPECT_EQ(Sign(CompareRowTexts(address, unknown, 3, true)), -1);
  // Text kind: the locale-aware comparison of the two texts.
  EXPECT_EQ(Sign(CompareRowTexts(unknown, address, 3, true)),
            Sign(QString::localeAwareCompare(QStringLiteral("Unknown"), QStringLiteral("198.18.1.20"))));
}

// StableOrder returns original indices in sorted order. With keys from 0 to 9 there are many ties,
// and these must keep their original order exactly as std::stable_sort does. Sizes 0 and 1 cover
// the empty and trivial inputs.
TEST(StableOrder, MatchesAStableSortForAConsistentOrder) {
  std::mt19937 random(7);
  for (int size : {0, 1, 2, 3, 7, 64, 1000}) {
    std::vector<int> keys(size);
    for (int& k : keys) k = int(random() % 10);
    const std::vector<int> order =
        StableOrder(size, [&](int earlier, int later) { return keys[earlier] - keys[later]; });
    std::vector<int> expected(size);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    EXPECT_EQ(order, expected) << "size " << size;
  }
}

TEST(StableOrder, AnInconsistentComparisonKeepsTheHeadAndGivesAPermutation) {
  // The first `head` items compare 0 as the earlier of any pair (the local
  // rows); everything else answers at random.
  std::mt19937 random(11);
  for (int size : {5, 33, 500}) {
    const int head = 3;
    std::vector<int> answers(size * size);
    // A fixed random answer of -1, 0 or 1 for each ordered pair, which need not form a consistent
    // order.
    for (int& a : answers) a = int(random() % 3) - 1;
    const std::vector<int> order = StableOrder(size, [&](int earlier, int later) {
      // StableOrder passes the item with the lower original index first. CompareRowTexts depends
      // on this, since it reads the local flag from its first row only.
      EXPECT_LT(earlier, later) << "compare must see the earlier item first";
      return earlier < head ? 0 : answers[earlier * size + later];
    });
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(size);
    std::iota(all.begin(), all.end(), 0);
    // Even inconsistent answers give each index exactly once, and the three head items keep places
    // 0, 1 and 2.
    EXPECT_EQ(sorted, all);
    for (int i = 0; i < head; ++i) EXPECT_EQ(order[i], i);
  }
}

TEST(StableOrder, LocalRowsStayOnTopInBothDirections) {
  const std::vector<QStringList> rows = {Row("本机", "198.18.2.10"), Row("本机", "198.18.1.10"),
                                         Row("1.", "198.18.1.30"),   Row("2.", "198.18.1.1"),
                                         Row("3.", "198.18.1.20")};
  for (bool ascending : {true, false}) {
    const std::vector<int> order = StableOrder(int(rows.size()), [&](int earlier, int later) {
      return CompareRowTexts(rows[earlier], rows[later], 1, ascending);
    });
    // Ascending: the local rows 0 and 1, then .1 (3), .20 (4), .30 (2). Descending keeps the local
    // rows and reverses the rest.
    const std::vector<int> expected = ascending ? std::vector<int>{0, 1, 3, 4, 2} : std::vector<int>{0, 1, 2, 4, 3};
    EXPECT_EQ(order, expected) << (ascending ? "ascending" : "descending");
  }
}

struct LabelCase {
  const char* name;
  QRect item;
  bool pressed;
  bool sortColumn;
  int left, top, rightExclusive;
};

class HeaderLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(HeaderLabelTest, MarginsOfAThirdOfTheHeight) {
  const LabelCase& c = GetParam();
  const QRect label = HeaderLabelRect(c.item, c.pressed, c.sortColumn);
  EXPECT_EQ(label.left(), c.left);
  EXPECT_EQ(label.top(), c.top);
  EXPECT_EQ(label.left() + label.width(), c.rightExclusive);
  EXPECT_EQ(label.top() + label.height(), c.item.top() + c.item.height());
}

// For a 20-pixel item, o = 6: the label spans x 6 to 94. A sort column reserves 4o on the right
// (100 − 24 = 76). Pressed moves the label one pixel right and starts it two pixels down. A
// 23-pixel item gives o = 7, so 45 + 7 = 52 and 167 − 28.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderLabelTest,
                         ::testing::Values(LabelCase{"Plain", QRect(0, 0, 100, 20), false, false, 6, 0, 94},
                                           LabelCase{"SortColumn", QRect(0, 0, 100, 20), false, true, 6, 0, 76},
                                           LabelCase{"Pressed", QRect(0, 0, 100, 20), true, false, 7, 2, 95},
                                           LabelCase{"PressedSortColumn", QRect(0, 0, 100, 20), true, true, 7, 2, 77},
                                           LabelCase{"SecondSection", QRect(45, 0, 122, 23), false, true, 52, 0,
                                                     167 - 28}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortArrow, PointsFromTheItemsRightAndBottomEdges) {
  // A 20-pixel-high item ending at x = 100: o = 6, r = 100, b = 20.
  const SortArrowLines up = SortArrowGeometry(QRect(0, 0, 100, 20), true);
  // Ascending: the apex (88, 6) is on top, and the base runs along y = 13 from x 80 to 94.
  EXPECT_EQ(up.light, (QVector<QPoint>{{88, 6}, {94, 13}, {80, 13}}));
  EXPECT_EQ(up.shadow, (QVector<QPoint>{{81, 13}, {88, 5}}));
  const SortArrowLines down = SortArrowGeometry(QRect(0, 0, 100, 20), false);
  // Descending: the base runs along y = 6 from x 81 to 93, and the apex is at the bottom, on y =
  // 14.
  EXPECT_EQ(down.light, (QVector<QPoint>{{93, 6}, {87, 14}}));
  EXPECT_EQ(down.shadow, (QVector<QPoint>{{86, 14}, {81, 6}, {93, 6}}));
}

TEST(WidthArchive, CountThenWidthsLittleEndian) {
  const QByteArray archive = WidthArchive({45, 122, 145, 170, 170});
  // Count 5, then 45 = 0x2d, 122 = 0x7a, 145 = 0x91 and 170 = 0xaa, each in four little-endian
  // bytes.
  EXPECT_EQ(archive.toHex(), QByteArray("05000000"
                                        "2d000000"
                                        "7a000000"
                                        "91000000"
                                        "aa000000"
                                        "aa000000"));
}

TEST(WidthArchive, AppliesOnlyWhenTheCountMatches) {
  struct Row {
    const char* name;
    QByteArray archive;
    QVector<int> widths;
  };
  const QByteArray five = WidthArchive({50, 60, 70, 80, 90});
  const Row rows[] = {
      {"Matching", five, {50, 60, 70, 80, 90}},
      {"CountFour", WidthArchive({50, 60, 70, 80}), {}},
      {"CountSix", WidthArchive({50, 60, 70, 80, 90, 100}), {}},
      {"EndsAfterThreeWidths", five.left(16), {50, 60, 70}},
      {"EndsInsideAWidth", five.left(18), {50, 60, 70}},
      {"ShorterThanTheCount", QByteArray("\x05\x00", 2), {}},
      {"Empty", QByteArray(), {}},
  };
  // A count other than 5 gives nothing. A cut archive gives the widths read whole: 16 bytes is the
  // count and three widths, and 18 adds half a fourth width, which is dropped. Two bytes do not
  // even hold the count.
  for (const Row& row : rows) EXPECT_EQ(WidthsFromArchive(row.archive, 5), row.widths) << row.name;
}

}  // namespace
