// The result filter and Clear on the main dialog of a fake machine: which
// rows are shown, when the copy of the result rows is taken again, the
// local rows asked afresh, and what Save writes after a filter.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

#include "host_discovery/local_interfaces.h"
#include "scanner_dialog/report_layout.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/row_printing.h"
#include "tests/scanner_dialog/main_dialog_fixture.h"
#include "vendor_directory/vendor_lookup.h"

using namespace host_discovery;
using namespace vendor_directory;
using namespace scanner_dialog;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

const FakeLocalAddress kLan1{"198.18.1.10", "00-1B-21-01-00-0A", "255.255.255.0"};
const FakeLocalAddress kLan2{"198.18.2.10", "00-E0-4C-02-00-0A", "255.255.255.0"};
const QString kInterfaceWarning = QStringLiteral("您的主机有个无法识别的网络接口，可能会导致程序异常，请检查网上邻居属性！");

// Result rows as a scan lists them.
const QStringList kAlpha{"1.", "198.18.1.20", "00-25-9E-01-00-AA", "alpha.lab.example", "华为/中国"};
const QStringList kBravo{"2.", "198.18.1.21", "00-1B-21-01-00-21", "BRAVO", "Intel Corporate/美国"};
const QStringList kRefused{"3.", "198.18.3.31", "目标主机拒绝查询", "Unknown", ""};

QStringList LocalRow(const FakeLocalAddress& a) {
  char vendor[kVendorTextSize] = {};
  return {"本机", a.ip, a.mac, "lab-scanner", QString::fromUtf8(LookupVendor(a.mac, vendor))};
}

// A result row as the filter shows it again: its number without the dot.
QStringList Shown(QStringList row) {
  row[0].chop(1);
  return row;
}

class FilterTest : public MainDialogFixture {
 protected:
  void Append(const std::vector<QStringList>& rows) {
    for (const QStringList& row : rows) dialog->resultList->AppendRow(row);
  }
  std::vector<QStringList> Rows() const {
    std::vector<QStringList> rows;
    for (int r = 0; r < dialog->resultList->RowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < 5; ++c) cells.append(dialog->resultList->CellText(r, c));
      rows.push_back(cells);
    }
    return rows;
  }
  // Types into the filter box as a user does, one edit per character;
  // Chinese characters come as an input method's commits.
  void Type(const QString& text) {
    Edit(kFilterEditId)->setFocus();
    for (const QChar ch : text) {
      if (ch.unicode() < 0x80) {
        QTest::keyClick(Edit(kFilterEditId), ch.toLatin1());
      } else {
        QInputMethodEvent commit;
        commit.setCommitString(QString(ch));
        QApplication::sendEvent(Edit(kFilterEditId), &commit);
      }
    }
  }
  void Backspace(int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(Edit(kFilterEditId), Qt::Key_Backspace);
  }
};

struct FilterCase {
  const char* name;
  const char* text;  // empty: typed and erased again
  bool caseSensitive;
  std::vector<QStringList> shown;
};

class FilterCases : public FilterTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(FilterCases, LocalRowsThenTheMatchingResultRows) {
  const FilterCase& c = GetParam();
  StartDialog({kLan1, kLan2});
  Append({kAlpha, kBravo, kRefused});
  if (c.caseSensitive) Click(kCaseCheckId);
  if (*c.text != '\0') {
    Type(QString::fromUtf8(c.text));
  } else {
    Type(QStringLiteral("x"));
    Backspace();
  }
  std::vector<QStringList> expected{LocalRow(kLan1), LocalRow(kLan2)};
  for (const QStringList& row : c.shown) expected.push_back(Shown(row));
  EXPECT_EQ(Rows(), expected);
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterCases,
    testing::Values(FilterCase{"EmptyShowsEveryRow", "", false, {kAlpha, kBravo, kRefused}},
                    FilterCase{"TickedLowerMissesUpperMac", "aa", true, {}},
                    FilterCase{"UntickedLowerMatchesUpperMac", "aa", false, {kAlpha}},
                    FilterCase{"UntickedHostName", "bravo", false, {kBravo}},
                    FilterCase{"TickedHostNameCase", "bravo", true, {}},
                    FilterCase{"ChineseVendor", "华为", false, {kAlpha}},
                    FilterCase{"ChineseRefusalText", "拒绝", true, {kRefused}},
                    FilterCase{"AddressPart", "198.18.1.", true, {kAlpha, kBravo}},
                    FilterCase{"LocalRowsStayWhenNothingMatches", "zzz", false, {}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(FilterTest, NumbersStayWithoutTheirDotWhenTheFilterIsEmptiedAgain) {
  StartDialog({kLan1});
  Append({kAlpha, kBravo, kRefused});
  Type(QStringLiteral("aa"));
  Backspace(2);
  EXPECT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan1), Shown(kAlpha), Shown(kBravo), Shown(kRefused)}));
}

TEST_F(FilterTest, CopyIsTakenInTheSortedOrderAndLaterSortsDoNotReachIt) {
  StartDialog({kLan1});
  Append({kAlpha, kBravo, kRefused});
  dialog->resultList->SortByColumn(1, false);  // addresses, descending
  Type(QStringLiteral("1"));
  const std::vector<QStringList> cachedOrder{LocalRow(kLan1), Shown(kRefused), Shown(kBravo), Shown(kAlpha)};
  EXPECT_EQ(Rows(), cachedOrder);
  dialog->resultList->SortByColumn(1, true);
  Type(QStringLiteral("9"));
  EXPECT_EQ(Rows(), cachedOrder);
  // The list is not sorted again, and the header keeps its state.
  EXPECT_EQ(dialog->resultList->SortColumn(), 1);
  EXPECT_TRUE(dialog->resultList->SortAscending());
}

TEST_F(FilterTest, EditBeforeAnyScanBuildsAnEmptyCopyUntilClear) {
  StartDialog({kLan1});
  Type(QStringLiteral("1"));
  EXPECT_EQ(Rows(), std::vector<QStringList>{LocalRow(kLan1)});
  // Rows that come without a scan start do not join the copy...
  Append({kAlpha});
  Type(QStringLiteral("9"));
  EXPECT_EQ(Rows(), std::vector<QStringList>{LocalRow(kLan1)});
  // ...until Clear makes it stale, even with only the local rows listed,
  // which Clear leaves as they are (the local MAC is not asked again).
  machine[0].mac = "00-1B-21-01-00-0B";
  Click(kClearButtonId);
  EXPECT_EQ(Rows(), std::vector<QStringList>{LocalRow(kLan1)});
  machine[0].mac = kLan1.mac;
  Append({kBravo});
  Backspace();
  EXPECT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan1), Shown(kBravo)}));
}

TEST_F(FilterTest, ClearLeavesTheLocalRowsWithTheirMacsAskedAfresh) {
  StartDialog({kLan1, kLan2});
  Append({kAlpha, kBravo});
  Click(kCaseCheckId);
  Type(QStringLiteral("AA"));
  dialog->resultList->SortByColumn(3, true);
  const FakeLocalAddress changed{kLan2.ip, "00-E0-4C-02-00-0B", kLan2.netmask};
  machine[1].mac = changed.mac;
  Click(kClearButtonId);
  EXPECT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan1), LocalRow(changed)}));
  // Filter text, check box and sort state stay.
  EXPECT_EQ(Text(kFilterEditId), QStringLiteral("AA"));
  EXPECT_TRUE(dialog->caseCheck->isChecked());
  EXPECT_EQ(dialog->resultList->SortColumn(), 3);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FilterTest, FailingLocalQueryWarnsAtEveryRebuildAndNoResultRowTakesItsPlace) {
  StartDialog({kLan1, kLan2});
  Append({kAlpha, kBravo, kRefused});
  machine[0].mac = nullptr;
  Type(QStringLiteral("1"));
  EXPECT_EQ(boxes.Texts(), QStringList{kInterfaceWarning});
  EXPECT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan2), Shown(kAlpha), Shown(kBravo), Shown(kRefused)}));
  Type(QStringLiteral("9"));
  EXPECT_EQ(boxes.Texts(), (QStringList{kInterfaceWarning, kInterfaceWarning}));
  // The copy taken before still holds all three rows.
  machine[0].mac = kLan1.mac;
  Backspace(2);
  EXPECT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan1), LocalRow(kLan2), Shown(kAlpha), Shown(kBravo),
                                              Shown(kRefused)}));
}

// The first local address had no row at start: one "本机" row for two
// addresses. Neither the filter nor Clear mistakes a result row for it.
TEST_F(FilterTest, MissingLocalRowAtStartNeverSwapsALocalRowForAResultRow) {
  StartDialog({{kLan1.ip, nullptr, kLan1.netmask}, kLan2});
  ASSERT_EQ(localInterfaces.addressCount, 2);
  Append({kAlpha, kBravo});
  Type(QStringLiteral("b"));
  Backspace();
  EXPECT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan2), Shown(kAlpha), Shown(kBravo)}));
  // One local row and one result row: as many rows as local addresses.
  Type(QStringLiteral("bravo"));
  ASSERT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan2), Shown(kBravo)}));
  boxes.boxes.clear();
  Click(kClearButtonId);
  EXPECT_EQ(Rows(), std::vector<QStringList>{LocalRow(kLan2)});
  EXPECT_EQ(boxes.Texts(), QStringList{kInterfaceWarning});
}

TEST_F(FilterTest, SavingAfterAFilterWritesOnlyTheRowsShown) {
  const CMACDlg::SaveDialogs saved = CMACDlg::SaveDialogHooks();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath(QStringLiteral("report.txt"));
  CMACDlg::SaveDialogHooks().chooseSavePath = [&](QWidget*, const QString&, const QStringList&) { return target; };
  StartDialog({kLan1});
  Append({kAlpha, kBravo, kRefused});
  Type(QStringLiteral("Bravo"));
  saveFormat = kSaveAsTxt;
  Click(kSaveButtonId);
  CMACDlg::SaveDialogHooks() = saved;
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString report = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(report.contains(QStringLiteral("198.18.1.10")));
  EXPECT_TRUE(report.contains(QStringLiteral("198.18.1.21")));
  EXPECT_FALSE(report.contains(QStringLiteral("198.18.1.20")));
  EXPECT_FALSE(report.contains(QStringLiteral("198.18.3.31")));
}

// A scan of three hosts that answer as the lab's hosts of those addresses
// do (the fake machine shares the lab scanner's first address).
TEST_F(FilterTest, ScanMakesTheCopyStaleButItsRowsAreFilteredOnlyAtTheNextEdit) {
  for (const netlab::LabHost& host : {netlab::kAlpha, netlab::kBravo, netlab::kNoName}) {
    hosts.Script(host.ip, {.arp = {0, host.mac}});
  }
  StartDialog({kLan1});
  const QStringList remote{"1.", netlab::kRemoteResponder.ip, netlab::kRemoteResponder.mac, "REMOTEWIN", "maker"};
  Append({remote});
  Type(QStringLiteral("198"));
  ASSERT_EQ(Rows(), (std::vector<QStringList>{LocalRow(kLan1), Shown(remote)}));

  dialog->SetControlText(kSpeedEditId, QStringLiteral("5"));
  dialog->SetControlText(kStartEditId, QString::fromLatin1(netlab::kAlpha.ip));
  dialog->SetControlText(kEndEditId, QString::fromLatin1(netlab::kNoName.ip));
  Click(kScanButtonId);
  QElapsedTimer timer;
  timer.start();
  while (!(Enabled(kScanButtonId) && Text(kStatusTextId).startsWith(QStringLiteral("扫描完毕")))) {
    ASSERT_LT(timer.elapsed(), 60000) << Text(kStatusTextId).toStdString();
    QTest::qWait(20);
  }
  // The scan's rows stand as listed, the filter text left as it was.
  const std::vector<QStringList> rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2][0], QStringLiteral("1."));
  EXPECT_EQ(Text(kFilterEditId), QStringLiteral("198"));

  Type(QStringLiteral("."));
  std::vector<QString> numbers, addresses;
  for (const QStringList& row : Rows()) {
    numbers.push_back(row[0]);
    addresses.push_back(row[1]);
  }
  EXPECT_EQ(numbers, (std::vector<QString>{"本机", "1", "1", "2", "3"}));
  EXPECT_EQ(addresses, (std::vector<QString>{kLan1.ip, netlab::kRemoteResponder.ip, netlab::kAlpha.ip,
                                             netlab::kBravo.ip, netlab::kNoName.ip}));
}

}  // namespace
