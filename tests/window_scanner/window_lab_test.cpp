// The window program scanning the lab's first LAN for real: kernel ICMP and
// ARP, the lab's DNS for names. Runs inside the lab's scanner namespace.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <map>

#include "gui_test_main.h"
#include "tests/netlab/lab_topology.h"
#include "window_scanner/scan_window.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner {
namespace {

using namespace std::chrono_literals;

QString U(const char* text) { return QString::fromUtf8(text); }

// Every host of the first LAN that answers pings, the scanner itself too.
const netlab::LabHost kLan1Hosts[] = {netlab::kRouterLan1, netlab::kScannerLan1, netlab::kAlpha,
                                      netlab::kBravo,      netlab::kNoName,      netlab::kNmbd,
                                      netlab::kResponder,  netlab::kAgent,       netlab::kDns};

TEST(WindowLabScan, ScanOfTheFirstLanListsExactlyItsLiveHosts) {
  ScanWindow window;  // the real network and adapters
  window.show();
  auto edit = [&](int n) { return window.findChild<QLineEdit*>(U("编辑框") + QString::number(n)); };
  auto button = [&](int n) { return window.findChild<QPushButton*>(U("按钮") + QString::number(n)); };
  auto* grid = window.findChild<QTableWidget*>(U("高级表格1"));
  auto* status = window.findChild<QLabel*>(U("标签4"));
  ASSERT_TRUE(grid && status);

  // Start-up found the adapter with the default route.
  EXPECT_EQ(edit(6)->text(), U(netlab::kScannerLan1.ip));
  EXPECT_EQ(edit(7)->text(), U(netlab::kRouterLan1.ip));
  EXPECT_EQ(edit(1)->text(), "198");
  EXPECT_EQ(edit(2)->text(), "18");
  EXPECT_EQ(edit(3)->text(), "1");
  ASSERT_EQ(edit(4)->text(), "1");
  ASSERT_EQ(edit(5)->text(), "254");

  QTest::mouseClick(button(1), Qt::LeftButton);
  ASSERT_TRUE(gui_test::WaitUntil([&] { return button(1)->isEnabled(); }, 60s));

  auto cell = [&](int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->text() : QString();
  };
  std::map<QString, int> rowOf;
  for (int row = 1; row < grid->rowCount(); ++row) rowOf[cell(row, 1)] = row;
  std::vector<QString> found;
  for (const auto& [ip, row] : rowOf) found.push_back(ip);
  std::vector<QString> expected;
  for (const netlab::LabHost& host : kLan1Hosts) expected.push_back(U(host.ip));
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(found, expected);

  for (const netlab::LabHost& host : kLan1Hosts) {
    SCOPED_TRACE(host.ip);
    const int row = rowOf.at(U(host.ip));
    EXPECT_EQ(cell(row, 0), host.ip == std::string(netlab::kScannerLan1.ip)
                                ? U("本机")
                                : QString::number(row) + ".");
    EXPECT_EQ(cell(row, 2), U(host.mac));
    bool number = false;
    const int ms = cell(row, 5).toInt(&number);
    EXPECT_TRUE(number && ms >= 0 && ms < 1500) << cell(row, 5).toStdString();
  }
  const int alpha = rowOf.at(U(netlab::kAlpha.ip));
  const int bravo = rowOf.at(U(netlab::kBravo.ip));
  EXPECT_EQ(cell(bravo, 4), "Intel Corporate");
  EXPECT_EQ(cell(bravo, 3), U(netlab::kBravoPtr));
  EXPECT_EQ(cell(alpha, 4), "HUAWEI TECHNOLOGIES CO.,LTD");
  EXPECT_EQ(cell(alpha, 3), "");  // has a PTR, but Huawei is no PC maker

  EXPECT_EQ(status->text().count(U("共用时")), 1);
  EXPECT_TRUE(status->text().startsWith(U(kScanStartText)));
  EXPECT_TRUE(button(3)->isEnabled());

  QTemporaryDir dir;
  const QString path = dir.filePath("lab.txt");
  ASSERT_TRUE(window.WriteResults(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(kLan1Hosts)) + 1);  // + after the last LF
  EXPECT_EQ(lines[bravo - 1],
            QByteArray("198.18.1.21\t | 00-1B-21-01-00-21 | bravo.lab.example\t | Intel Corporate\r"));
  EXPECT_EQ(lines[alpha - 1],
            QByteArray("198.18.1.20\t | 00-25-9E-01-00-20 | \t\t\t | HUAWEI TECHNOLOGIES CO.,LTD\r"));

  // Probes are never joined; the last ones end right after the finish.
  EXPECT_TRUE(gui_test::WaitUntil([] { return RunningProbeCount() == 0; }, 10s));
}

}  // namespace
}  // namespace window_scanner
