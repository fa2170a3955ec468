// The results list as a widget: columns, rows, header clicks, appends
// handed over by worker threads, the header's painting and the stored
// column widths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QToolTip>
#include <QTest>
#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

#include "scanner_dialog/sort_header_ctrl.h"
#include "scanner_dialog/sort_list_ctrl.h"
#include "ui_common/ui_handoff.h"

using namespace scanner_dialog;

namespace {

// The column spec as title,width pieces joined by semicolons: five columns of widths 45, 122, 145,
// 170 and 170. The fixture and the width-restore cases share it, so these widths are the defaults
// that an unapplied stored value leaves in place.
const QString kColumns = QStringLiteral("类型,45;IP地址,122;MAC地址,145;主机名,170;设备商,170");

// One spec, with the titles and section widths DefineColumns must leave behind. The name labels
// the instantiated test.
struct ColumnCase {
  const char* name;
  const char* spec;
  QStringList titles;
  QVector<int> widths;  // -1: the header's default width
};

class DefineColumnsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(DefineColumnsTest, OneColumnPerItem) {
  const ColumnCase& c = GetParam();
  CSortListCtrl list;
  EXPECT_TRUE(list.DefineColumns(QString::fromUtf8(c.spec)));
  ASSERT_EQ(list.ColumnCount(), c.titles.size());
  ASSERT_EQ(list.horizontalHeader()->count(), c.titles.size());
  for (int i = 0; i < c.titles.size(); ++i) {
    EXPECT_EQ(list.horizontalHeaderItem(i)->text(), c.titles[i]);
    // A -1 in the table stands for the header's own defaultSectionSize, so the case does not
    // depend on the style. In "WidthReadAsAtoi", "b,-1" therefore expects the default width, not a
    // section of width -1.
    const int expected = c.widths[i] == -1 ? list.horizontalHeader()->defaultSectionSize() : c.widths[i];
    EXPECT_EQ(list.horizontalHeader()->sectionSize(i), expected) << i;
  }
}

// Trailing semicolon: no empty column is added. A piece without a comma is dropped. Widths read
// like atoi: " 15x" gives 15, an empty width gives 0, and -1 leaves the default. An empty title
// still makes a column, and an empty spec makes none. DefineColumns returns true in every case.
INSTANTIATE_TEST_SUITE_P(
    Specs, DefineColumnsTest,
    ::testing::Values(ColumnCase{"FiveColumns", "类型,45;IP地址,122;MAC地址,145;主机名,170;设备商,170",
                                 {"类型", "IP地址", "MAC地址", "主机名", "设备商"},
                                 {45, 122, 145, 170, 170}},
                      ColumnCase{"TrailingSemicolon", "a,10;b,20;", {"a", "b"}, {10, 20}},
                      ColumnCase{"PieceWithoutCommaIgnored", "a,10;tail", {"a"}, {10}},
                      ColumnCase{"WidthReadAsAtoi", "a, 15x;b,-1;c,", {"a", "b", "c"}, {15, -1, 0}},
                      ColumnCase{"EmptyTitle", ",33", {""}, {33}},
                      ColumnCase{"Nothing", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// DefineColumns appends rather than replaces. After "a,10" and then "b,20;c,30" there are three
// columns: "c" sits at index 2 and "b" keeps width 20 at index 1.
TEST(DefineColumns, ASecondCallAddsAfterTheFirst) {
  CSortListCtrl list;
  list.DefineColumns(QStringLiteral("a,10"));
  list.DefineColumns(QStringLiteral("b,20;c,30"));
  ASSERT_EQ(list.ColumnCount(), 3);
  EXPECT_EQ(list.horizontalHeaderItem(2)->text(), QStringLiteral("c"));
  EXPECT_EQ(list.horizontalHeader()->sectionSize(1), 20);
}

class SortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The object name is the key the column widths are stored under, as ListCtrls/1015 in the
    // restore cases.
    list.setObjectName(QStringLiteral("1015"));
    list.DefineColumns(kColumns);
    list.resize(800, 400);
    list.show();
    // Header and row clicks are real mouse events, which need the window exposed and laid out.
    // ASSERT ends SetUp so that no test runs against a list that was never shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }

  void Append(const char* type, const char* ip, const char* mac = "", const char* host = "",
              const char* vendor = "") {
    // Texts that are not given become empty cells, so every row has all five.
    list.AppendRow({QString::fromUtf8(type), QString::fromUtf8(ip), QString::fromUtf8(mac), QString::fromUtf8(host),
                    QString::fromUtf8(vendor)});
  }

  // A real click in the middle of a header section.
  void ClickHeader(int column) {
    QHeaderView* header = list.horizontalHeader();
    // The point is in the header viewport's coordinates: the section's left edge plus half its
    // width, at half the header's height.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  // A real click on a row, with the keyboard modifiers given.
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Clicks the centre of the row's IP cell. With Qt::ControlModifier the row is added to the
    // selection instead of replacing it.
    const QRect cell = list.visualRect(list.model()->index(row, 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, cell.center());
  }
  // Looks a row up by its IP text and gives -1 when no row holds it. Sorting moves rows, so the
  // tests look rows up again after every sort.
  int RowOf(const char* ip) const { return int(Column(1).indexOf(QString::fromUtf8(ip))); }
  // The IP texts of the selected rows, in row order.
  QStringList SelectedIps() const {
    QStringList ips;
    for (int r = 0; r < list.RowCount(); ++r) {
      if (list.selectionModel()->isRowSelected(r, QModelIndex())) ips.append(list.CellText(r, 1));
    }
    return ips;
  }

  // The column's texts in the current display order, which is what the sort tests compare.
  QStringList Column(int column) const {
    QStringList texts;
    for (int r = 0; r < list.RowCount(); ++r) texts.append(list.CellText(r, column));
    return texts;
  }

  // Every row's copies equal its cells.
  void ExpectCopiesMatchCells() const {
    // GetRowTexts returns the row's kept copies. Checking them against the visible cells shows
    // that the copies moved with their rows through every sort and append.
    for (int r = 0; r < list.RowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < list.ColumnCount(); ++c) cells.append(list.CellText(r, c));
      EXPECT_EQ(list.GetRowTexts(r), cells) << "row " << r;
    }
  }

  void AppendLabRows() {
    Append("本机", "198.18.2.10");
    Append("本机", "198.18.1.10");
    Append("1.", "198.18.1.30");
    Append("2.", "198.18.1.1");
    Append("3.", "198.18.1.20");
    Append("4.", "198.18.1.100");
  }

  CSortListCtrl list;
};

TEST_F(SortListTest, AppendShowsTheTextsAndKeepsCopies) {
  // AppendRow returns the new row's index, so the three appends give 0, 1 and 2.
  EXPECT_EQ(list.AppendRow({"1.", "198.18.1.20", "00-25-9E-01-00-20", "alpha.lab.example", "Huawei/中国"}), 0);
  EXPECT_EQ(list.AppendRow({"2.", "198.18.1.21"}), 1);  // missing texts are empty
  // Texts beyond the five columns are dropped: six texts leave five copies.
  EXPECT_EQ(list.AppendRow({"3.", "a", "b", "c", "d", "extra"}), 2);
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.CellText(0, 4), QStringLiteral("Huawei/中国"));
  EXPECT_EQ(list.CellText(1, 2), QString());
  EXPECT_EQ(list.GetRowTexts(2).size(), 5);
  EXPECT_EQ(list.GetRowTag(0), 0);
  ExpectCopiesMatchCells();
  list.RemoveAllRows();
  EXPECT_EQ(list.RowCount(), 0);
  // An out-of-range row yields an empty list once all rows are gone.
  EXPECT_TRUE(list.GetRowTexts(0).isEmpty());
}

TEST(SortList, AppendWithoutColumnsAddsNothing) {
  CSortListCtrl list;
  // With no columns defined, AppendRow refuses the row and returns -1.
  EXPECT_EQ(list.AppendRow({"1.", "1.1.1.1"}), -1);
  EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(SortListTest, ClicksToggleTheDirectionAndKeepLocalRowsOnTop) {
  AppendLabRows();
  // The two local rows keep their appended places in both directions. The four results follow
  // address value, ascending 1, 20, 30, 100 and reversed for descending. The third click goes back
  // to ascending because each click on the same column toggles the direction.
  const QStringList ascending = {"198.18.2.10", "198.18.1.10", "198.18.1.1", "198.18.1.20", "198.18.1.30",
                                 "198.18.1.100"};
  const QStringList descending = {"198.18.2.10", "198.18.1.10", "198.18.1.100", "198.18.1.30", "198.18.1.20",
                                  "198.18.1.1"};
  ClickHeader(1);
  EXPECT_EQ(Column(1), ascending);
  // The header's sort column and direction follow the clicks. A first click on a column is
  // ascending.
  EXPECT_EQ(list.SortHeader()->SortColumn(), 1);
  EXPECT_TRUE(list.SortHeader()->SortAscending());
  ClickHeader(1);
  EXPECT_EQ(Column(1), descending);
  EXPECT_FALSE(list.SortHeader()->SortAscending());
  ClickHeader(1);
  EXPECT_EQ(Column(1), ascending);
  ExpectCopiesMatchCells();
}

TEST_F(SortListTest, SelectionAndCurrentRowFollowTheirHostsThroughEverySort) {
  AppendLabRows();
  ClickRow(RowOf("198.18.1.30"));
  ClickRow(RowOf("198.18.1.100"), Qt::ControlModifier);  // several rows can be selected
  ASSERT_EQ(SelectedIps(), (QStringList{"198.18.1.30", "198.18.1.100"}));
  ASSERT_EQ(list.currentIndex().row(), RowOf("198.18.1.100"));
  const int currentColumn = list.currentIndex().column();
  // The sequence is ascending, descending, then column 3, whose host cells are all empty and thus
  // compare equal, so the rows keep their order. Then column 1 again, as a new column, ascending.
  // After each sort the selection and the current index must sit on the same hosts at their new
  // rows.
  for (int column : {1, 1, 3, 1}) {
    ClickHeader(column);
    SCOPED_TRACE(QStringLiteral("after sorting column %1 %2")
                     .arg(column)
                     .arg(list.SortAscending() ? QStringLiteral("ascending") : QStringLiteral("descending"))
                     .toStdString());
    const int thirty = RowOf("198.18.1.30");
    const int hundred = RowOf("198.18.1.100");
    EXPECT_EQ(SelectedIps().size(), 2);
    EXPECT_TRUE(list.selectionModel()->isRowSelected(thirty, QModelIndex()));
    EXPECT_TRUE(list.selectionModel()->isRowSelected(hundred, QModelIndex()));
    EXPECT_EQ(list.currentIndex().row(), hundred);
    EXPECT_EQ(list.currentIndex().column(), currentColumn);
  }
  // The descending sort moved both hosts: the check above saw them move.
  ClickHeader(1);
  // The loop ended ascending, so this click sorts descending. Rows 2 and 3, right below the local
  // rows, then hold .100 and .30, and the selection reads in that row order.
  EXPECT_EQ(Column(1).mid(2, 2), (QStringList{"198.18.1.100", "198.18.1.30"}));
  EXPECT_EQ(SelectedIps(), (QStringList{"198.18.1.100", "198.18.1.30"}));
}

TEST_F(SortListTest, TheTypeColumnNeverSortsAndResetsTheToggle) {
  AppendLabRows();
  ClickHeader(1);
  const QStringList sorted = Column(1);
  ClickHeader(0);
  EXPECT_EQ(Column(1), sorted);  // no sort, and no way back to the appended order
  // The list records column 0 as the last clicked column, while the header's arrow state stays on
  // column 1. Column 0 is also not drawn by the owner.
  EXPECT_EQ(list.SortColumn(), 0);
  EXPECT_EQ(list.SortHeader()->SortColumn(), 1);  // the arrow stays
  EXPECT_FALSE(list.SortHeader()->IsOwnerDrawn(0));
  ClickHeader(1);  // a new column for the list: ascending again, not descending
  EXPECT_TRUE(list.SortAscending());
  // Ascending on column 1 reproduces the order the first click gave.
  EXPECT_EQ(Column(1), sorted);
}

TEST_F(SortListTest, EachColumnSortsByTheKindOfItsTexts) {
  Append("1.", "10.0.0.1", "F4-F2-6D-01-00-01", "05/01/2021");
  Append("2.", "9.0.0.1", "00-1B-21-01-00-21", "01/12/2020");
  Append("3.", "", "3C-97-0E-01-00-30", "15/06/2020");
  Append("4.", "100.0.0.1", "00-1A-2B-01-00-40", "20/06/2020");
  ClickHeader(1);  // addresses by value; the empty cell counts as all ones
  EXPECT_EQ(Column(1), (QStringList{"9.0.0.1", "10.0.0.1", "100.0.0.1", ""}));
  ClickHeader(2);  // MAC texts by the locale-aware comparison
  EXPECT_EQ(Column(2), (QStringList{"00-1A-2B-01-00-40", "00-1B-21-01-00-21", "3C-97-0E-01-00-30",
                                    "F4-F2-6D-01-00-01"}));
  ClickHeader(3);  // day/month/year: year first
  // 15/06/2020 < 20/06/2020 < 01/12/2020 < 05/01/2021, because the year is compared first, then
  // the month, then the day.
  EXPECT_EQ(Column(3), (QStringList{"15/06/2020", "20/06/2020", "01/12/2020", "05/01/2021"}));
  ExpectCopiesMatchCells();
}

TEST_F(SortListTest, RowsAppendedAfterASortStayAtTheEnd) {
  AppendLabRows();
  ClickHeader(1);
  // An append after a sort is not placed in order: it lands at the end while the header keeps its
  // arrow.
  Append("5.", "198.18.1.2");
  EXPECT_EQ(Column(1).last(), QStringLiteral("198.18.1.2"));
  EXPECT_EQ(list.SortHeader()->SortColumn(), 1);
  ClickHeader(1);  // descending now: the new row takes its place
  EXPECT_EQ(Column(1).indexOf(QStringLiteral("198.18.1.2")), 5);
}

// Pixels of one colour inside a box of the image.
int CountPixels(const QImage& image, const QRect& box, QRgb colour) {
  // The box is inclusive: QRect's right() and bottom() are the last pixels inside it. Only exact
  // colour matches count.
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) count += image.pixel(x, y) == colour;
  }
  return count;
}

TEST_F(SortListTest, SortedSectionsArePaintedWithAnArrowPointingTheSortWay) {
  AppendLabRows();
  auto* header = list.SortHeader();
  // The arrow's two pens and the button face, taken as plain RGB so they compare with grabbed
  // pixels.
  const QRgb light = header->palette().color(QPalette::Light).rgb();
  const QRgb dark = header->palette().color(QPalette::Dark).rgb();
  const QRgb face = header->palette().color(QPalette::Button).rgb();
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "ascending" : "descending");
    list.SortByColumn(1, ascending);
    // Lets the header repaint before it is grabbed.
    QApplication::processEvents();
    const QImage image = header->grab().toImage();
    const QRect item(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height());
    const SortArrowLines lines = SortArrowGeometry(item, ascending);
    QRect arrowBox;
    // The bounding box of every point of both polylines. QRect's |= unites rectangles.
    for (const QPoint& p : lines.light + lines.shadow) arrowBox |= QRect(p, QSize(1, 1));
    // A third of the item height, the margin the header geometry uses (a 20-pixel item gives 6).
    const int o = item.height() / 3;
    // Each pen draws at least a line's worth of pixels inside the arrow's box.
    EXPECT_GE(CountPixels(image, arrowBox, light), o);
    EXPECT_GE(CountPixels(image, arrowBox, dark), o);
    // The same place of a section never sorted shows no arrow.
    const QRect other = arrowBox.translated(header->sectionViewportPosition(3) + header->sectionSize(3) -
                                                (item.left() + item.width()),
                                            0);
    // other is the arrow box moved by the distance from section 1's right end to section 3's right
    // end, which is where an arrow on section 3 would be.
    EXPECT_EQ(CountPixels(image, other, dark) + CountPixels(image, other, light), 0);
    // The section is filled with the button face away from the text.
    EXPECT_EQ(image.pixel(item.right() - 1, 1), face);

    // The direction: the apex is the arrow's narrowest row, its first when
    // ascending, its last when descending. The rows are searched in the
    // arrow's room at the item's right end, the same room for both
    // directions, so that an arrow drawn the wrong way round cannot pass.
    const int r = item.left() + item.width();
    // For a 20-pixel item ending at r = 100 this is x 80..94 and y 5..14. That covers every point
    // of both arrow directions in SortArrowGeometry.
    const QRect room(QPoint(r - 3 * o - 2, o - 1), QPoint(r - o, item.height() - o));
    std::vector<int> widths;  // arrow pixels of each row that has any
    for (int y = room.top(); y <= room.bottom(); ++y) {
      const QRect row(room.left(), y, room.width(), 1);
      const int width = CountPixels(image, row, light) + CountPixels(image, row, dark);
      if (width > 0) widths.push_back(width);
    }
    // At least o rows must hold arrow pixels, so that a faint or missing arrow fails here rather
    // than in the width checks.
    ASSERT_GE(widths.size(), size_t(o));
    // The apex row is at most 3 pixels wide, and the base row at least 2o.
    EXPECT_LE(ascending ? widths.front() : widths.back(), 3) << "the apex";
    EXPECT_GE(ascending ? widths.back() : widths.front(), 2 * o) << "the base";
  }
  // Only a sorted section is drawn by the owner; section 3 was never sorted.
  EXPECT_TRUE(header->IsOwnerDrawn(1));
  EXPECT_FALSE(header->IsOwnerDrawn(3));
}

TEST_F(SortListTest, WorkerThreadAppendsArriveWholeInOrder) {
  AppendLabRows();
  constexpr int kRows = 200;
  // Each worker append goes through the handoff instead of touching the widget from the worker
  // thread.
  const ui_common::UiHandoff handoff(&list);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 1; i <= kRows; ++i) {
      handoff.Run([&] {
        // For i = 200 the address is 10.0.0.200. Every worker address lies below 198.18.x.x in
        // value.
        list.AppendRow({QStringLiteral("%1.").arg(i), QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256),
                        QStringLiteral("00-00-00-00-00-01"), QStringLiteral("h%1").arg(i), QString()});
      });
    }
    done = true;
  });
  // The UI thread keeps sorting while the rows come in.
  bool ascending = true;
  while (!done) {
    // The direction flips on every pass, so sorts keep interleaving with arriving rows.
    list.SortByColumn(1, ascending = !ascending);
    QApplication::processEvents();
  }
  worker.join();
  QApplication::processEvents();
  // The 6 lab rows plus the 200 worker rows. None was lost or torn by the concurrent sorts.
  ASSERT_EQ(list.RowCount(), 6 + kRows);
  ExpectCopiesMatchCells();
  EXPECT_EQ(Column(1).mid(0, 2), (QStringList{"198.18.2.10", "198.18.1.10"}));
  list.SortByColumn(1, true);
  EXPECT_EQ(list.CellText(2, 1), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(list.CellText(6 + kRows - 1, 1), QStringLiteral("198.18.1.100"));
}

TEST_F(SortListTest, AnAppendOffTheUiThreadStopsTheProgram) {
  // The threadsafe style re-runs the test in a fresh process. It then checks that an append from a
  // non-UI thread dies with a message containing "off the UI thread".
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([this] { Append("1.", "198.18.1.1"); }).join(), "off the UI thread");
}

struct WidthCase {
  const char* name;
  // A null array means no value is written at all, unlike the empty array of the "Empty" case.
  QByteArray stored;
  QVector<int> widths;
};

class RestoreWidthsTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(RestoreWidthsTest, OnlyAMatchingCountApplies) {
  const WidthCase& c = GetParam();
  QSettings profile;
  // The whole group is removed before and after each case, so no case sees another's stored value.
  profile.remove(QStringLiteral("ListCtrls"));
  if (!c.stored.isNull()) profile.setValue(QStringLiteral("ListCtrls/1015"), c.stored);
  profile.sync();
  CSortListCtrl list;
  list.setObjectName(QStringLiteral("1015"));
  list.DefineColumns(kColumns);
  // Reads ListCtrls/ followed by the object name, so it finds the value written above.
  list.RestoreColumnWidths();
  QVector<int> widths;
  for (int i = 0; i < 5; ++i) widths.append(list.horizontalHeader()->sectionSize(i));
  EXPECT_EQ(widths, c.widths);
  profile.remove(QStringLiteral("ListCtrls"));
}

// The archive is a 4-byte count, then 4-byte widths. Only a count of exactly five applies.
// "EndsEarly" keeps 12 bytes, which is the count and two widths: 60 and 100 apply and the rest
// keep their defaults.
INSTANTIATE_TEST_SUITE_P(
    Profiles, RestoreWidthsTest,
    ::testing::Values(WidthCase{"NoValue", QByteArray(), {45, 122, 145, 170, 170}},
                      WidthCase{"FiveWidths", WidthArchive({60, 100, 150, 200, 250}), {60, 100, 150, 200, 250}},
                      WidthCase{"CountFour", WidthArchive({60, 100, 150, 200}), {45, 122, 145, 170, 170}},
                      WidthCase{"CountSix", WidthArchive({1, 2, 3, 4, 5, 6}), {45, 122, 145, 170, 170}},
                      WidthCase{"EndsEarly", WidthArchive({60, 100, 150, 200, 250}).left(12), {60, 100, 145, 170, 170}},
                      WidthCase{"Empty", QByteArray(""), {45, 122, 145, 170, 170}}),
    [](const auto& info) { return std::string(info.param.name); });

// Info tips: hovering a cut-off cell shows its whole text; a cell that
// shows its text whole gets no tip.
struct TipCase {
  const char* name;
  const char* text;
  int width;
  bool tip;
};
// gtest prints the case's name instead of the struct's raw bytes.
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class InfoTipTest : public ::testing::TestWithParam<TipCase> {};

TEST_P(InfoTipTest, OnlyACutOffCellShowsItsWholeText) {
  const TipCase& c = GetParam();
  CSortListCtrl list;
  // The host column's width comes from the case, which decides whether the text fits.
  list.DefineColumns(QStringLiteral("类型,45;主机名,%1").arg(c.width));
  list.AppendRow({QStringLiteral("1."), QString::fromUtf8(c.text)});
  list.resize(400, 200);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QToolTip::hideText();
  const QPoint inCell = list.visualRect(list.model()->index(0, 1)).center();
  // A tooltip help event at the cell's centre, with its viewport-local and global positions.
  QHelpEvent hover(QEvent::ToolTip, inCell, list.viewport()->mapToGlobal(inCell));
  QApplication::sendEvent(list.viewport(), &hover);
  if (c.tip) {
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.text));
  } else {
    EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
  }
  QToolTip::hideText();
}

// Columns of 60 and 40 pixels cut their texts off. A column of 170 pixels shows "pc1" whole.
INSTANTIATE_TEST_SUITE_P(
    Cells, InfoTipTest,
    ::testing::Values(TipCase{"LongNameInANarrowColumn", "a-very-long-host-name.example.lan", 60, true},
                      TipCase{"ChineseMakerCutOff", "深圳市某某网络技术有限公司", 40, true},
                      TipCase{"ShortNameInAWideColumn", "pc1", 170, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
