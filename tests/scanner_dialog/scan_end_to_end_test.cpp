// The real dialog and the real probes, scanning the test lab from inside its
// scanner namespace (the test runs there; see tests/netlab).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/network/neighbour_table.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/report_layout.h"
#include "tests/netlab/lab_topology.h"
#include "tests/scanner_dialog/dialog_test_env.h"
#include "tests/scanner_dialog/scan_lab_support.h"
#include "tests/ui_common/run_program.h"
#include "vendor_directory/vendor_lookup.h"

using namespace vendor_directory;
using namespace scanner_dialog;

namespace {

using scanlab::StaticEntries;

// The five column texts of one list row, as UTF-8, in column order.
struct ScanRow {
  std::string number, ip, mac, host, vendor;
};

class ScanEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // The whole suite needs the lab's network namespace, and each later check depends on the lab
    // hosts being reachable from there.
    ASSERT_TRUE(scanlab::InScannerNamespace()) << "run inside the lab's scanner namespace";
    ASSERT_EQ(scanlab::AddUserStaticEntries(), 0);
    // This snapshot of the static neighbour entries is compared again after each scan to show the
    // scan put them back; at least two entries are required.
    staticBefore = StaticEntries();
    ASSERT_GE(staticBefore.size(), 2u);
    dialog = std::make_unique<CMACDlg>(LabDialogServices());
    ASSERT_TRUE(dialog->OnInitDialog());
    dialog->show();
    // The rows already present after initialisation are the local rows, and Rows() skips exactly
    // this many.
    localRows = dialog->resultList->RowCount();
  }
  void TearDown() override {
    if (dialog) {
      // The engine must be idle before the dialog goes.
      if (scanStarted) WaitForIdle(120000);
      dialog.reset();
    }
    // This also runs when SetUp failed after adding the entries, so the user static entries never
    // outlive the test.
    scanlab::RemoveUserStaticEntries();
  }

  bool Idle() {
    const QString status = dialog->ControlText(kStatusTextId);
    // Both conditions are needed: before any scan the button is enabled but the status holds
    // neither end text, and during a scan the status can change while the button stays disabled.
    return dialog->Control(kScanButtonId)->isEnabled() &&
           (status.startsWith(QStringLiteral("扫描完毕")) || status.startsWith(QStringLiteral("扫描被停止")));
  }
  // Polls every 20 ms; qWait keeps handling events, so the dialog's updates arrive while waiting.
  // It returns false once timeoutMs has passed.
  bool WaitForIdle(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!Idle()) {
      if (timer.elapsed() > timeoutMs) return false;
      QTest::qWait(20);
    }
    return true;
  }
  // The speed level, the start and the end are all set before Scan is clicked, since the click
  // reads them.
  void StartScan(const char* start, const char* end, const char* level) {
    dialog->SetControlText(kSpeedEditId, QString::fromLatin1(level));
    dialog->SetControlText(kStartEditId, QString::fromLatin1(start));
    dialog->SetControlText(kEndEditId, QString::fromLatin1(end));
    static_cast<QAbstractButton*>(dialog->Control(kScanButtonId))->click();
    scanStarted = true;
  }
  void Scan(const char* start, const char* end, const char* level) {
    StartScan(start, end, level);
    // A timeout records a fatal failure and returns from Scan only; the calling test body goes on.
    ASSERT_TRUE(WaitForIdle(180000)) << dialog->ControlText(kStatusTextId).toStdString();
  }
  std::vector<ScanRow> Rows() {
    std::vector<ScanRow> rows;
    CSortListCtrl* list = dialog->resultList;
    // Only result rows are returned: the local rows come first and are skipped.
    for (int r = localRows; r < list->RowCount(); ++r) {
      auto cell = [&](int c) { return list->CellText(r, c).toStdString(); };
      rows.push_back({cell(0), cell(1), cell(2), cell(3), cell(4)});
    }
    return rows;
  }
  // Only trailing spaces are dropped, since an IP cell can end with a space (see the remote scan).
  static std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  static std::string VendorOf(const char* mac) {
    char vendor[kVendorTextSize];
    // The expected vendor comes from LookupVendor on the lab MAC itself, so no vendor text is
    // written into the test.
    return LookupVendor(mac, vendor);
  }

  MessageBoxRecorder boxes;
  std::unique_ptr<CMACDlg> dialog;
  std::vector<std::string> staticBefore;
  int localRows = 0;
  bool scanStarted = false;
};

const netlab::LabHost kLan1Hosts[] = {netlab::kRouterLan1, netlab::kAlpha,     netlab::kBravo, netlab::kNoName,
                                      netlab::kNmbd,       netlab::kResponder, netlab::kAgent, netlab::kDns};

class LocalSubnetScan : public ScanEndToEnd, public testing::WithParamInterface<const char*> {};

TEST_P(LocalSubnetScan, ListsExactlyTheLabHostsWithMacMakerAndName) {
  const std::string level = GetParam();
  Scan("198.18.1.0", "198.18.1.255", level.c_str());

  // Rows are expected in address order; inet_addr gives network byte order and ntohl makes the
  // numbers compare correctly, so .1.9 comes before .1.10, which a string sort would reverse.
  std::vector<netlab::LabHost> expected(std::begin(kLan1Hosts), std::end(kLan1Hosts));
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return ntohl(inet_addr(a.ip)) < ntohl(inet_addr(b.ip)); });
  const std::vector<ScanRow> rows = Rows();
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].ip);
    EXPECT_EQ(rows[i].number, std::to_string(i + 1) + ".");
    EXPECT_EQ(Trimmed(rows[i].ip), expected[i].ip);
    EXPECT_EQ(rows[i].mac, expected[i].mac);
    EXPECT_EQ(rows[i].vendor, VendorOf(expected[i].mac));
  }
  // Only these hosts have their names checked at the levels other than 5; the other lab hosts'
  // names are not compared.
  const std::map<std::string, std::string> names = {
      {netlab::kAlpha.ip, netlab::kAlphaPtr},
      {netlab::kBravo.ip, netlab::kBravoPtr},
      {netlab::kAgent.ip, std::string(netlab::kAgentSysName) + "(SNMP)"},
      {netlab::kNoName.ip, "Unknown"}};
  for (const ScanRow& row : rows) {
    if (level == "5") {
      // At level 5 every host cell is a single space.
      EXPECT_EQ(row.host, " ") << row.ip;
    } else if (auto it = names.find(Trimmed(row.ip)); it != names.end()) {
      EXPECT_EQ(row.host, it->second) << row.ip;
    }
  }
  // The bar's maximum is 256 for the 256 addresses .0 to .255, and it ends at 255.
  EXPECT_EQ(dialog->progressBar->maximum(), 256);
  EXPECT_EQ(dialog->progressBar->value(), 255);
  EXPECT_EQ(dialog->ControlText(kHostCounterId).toStdString(), "活动主机[" + std::to_string(expected.size()) + "]");
  // The only message box is the completion message.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral("扫描完毕，耗时")));
  // After the scan, the static entries must be exactly as they were before it.
  EXPECT_EQ(StaticEntries(), staticBefore);
}

INSTANTIATE_TEST_SUITE_P(Levels, LocalSubnetScan, testing::Values("4", "5"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string("Level") + info.param;
                         });

class RemoteSubnetScan : public ScanEndToEnd, public testing::WithParamInterface<const char*> {};

// Beyond the local subnets: node status gives the responder's MAC, nmbd's
// all-zero answer counts as refused, SNMP gives the agent's MAC.
TEST_P(RemoteSubnetScan, FindsHostsByNodeStatusAndSnmp) {
  // The range .25 to .45 on the remote subnet holds exactly three lab hosts, listed in address
  // order.
  Scan("198.18.3.25", "198.18.3.45", GetParam());
  const std::vector<ScanRow> rows = Rows();
  std::string listed;
  // The listing is only used as the failure message, so a wrong count shows every row found.
  for (const ScanRow& row : rows) listed += row.ip + "|" + row.mac + "|" + row.host + "\n";
  ASSERT_EQ(rows.size(), 3u) << listed;
  EXPECT_EQ(rows[0].ip, netlab::kRemoteResponder.ip);
  EXPECT_EQ(rows[0].mac, netlab::kRemoteResponder.mac);
  EXPECT_EQ(rows[0].vendor, VendorOf(netlab::kRemoteResponder.mac));
  EXPECT_EQ(rows[1].ip, netlab::kRemoteNmbd.ip);
  // A refused host gets this text in the MAC column and an empty vendor cell.
  EXPECT_EQ(rows[1].mac, "目标主机拒绝查询");
  EXPECT_EQ(rows[1].vendor, "");
  // Listed after a refused row: the IP text carries a trailing space.
  EXPECT_EQ(rows[2].ip, std::string(netlab::kRemoteAgent.ip) + " ");
  EXPECT_EQ(rows[2].mac, netlab::kRemoteAgent.mac);
  EXPECT_EQ(rows[2].host, std::string(netlab::kRemoteAgentSysName) + "(SNMP)");
  EXPECT_EQ(StaticEntries(), staticBefore);
}

INSTANTIATE_TEST_SUITE_P(Levels, RemoteSubnetScan, testing::Values("1", "3"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string("Level") + info.param;
                         });

// A host whose SNMP name carries CR LF, escape sequences and markup: the
// row shows them as '?', and neither report lets them forge a line or
// reach a terminal or the page's markup.
TEST_F(ScanEndToEnd, HostileNamesReachNeitherTheListNorTheReportsRaw) {
  Scan(netlab::kHostile.ip, netlab::kHostile.ip, "1");
  const std::vector<ScanRow> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].mac, netlab::kHostile.mac);
  // Each control character in the name shows as '?'; the rest of the text stays as it is, the
  // appended "(SNMP)" included.
  EXPECT_EQ(rows[0].host, "lab??9.    198.18.3.99       forged?[2J??\"<i>(SNMP)");

  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("report"));
  // The hooks are saved here and restored after both saves; saveFormat is global, so it is set
  // back to HTML for the tests that follow.
  const CMACDlg::SaveDialogs saved = CMACDlg::SaveDialogHooks();
  CMACDlg::SaveDialogHooks().chooseSavePath = [&](QWidget*, const QString&, const QStringList&) { return target; };
  // Each call sets the format, clicks Save and reads back the one target file; the second save
  // overwrites the first, so the text report is read before the HTML one is written.
  auto report = [&](int format) {
    saveFormat = format;
    static_cast<QAbstractButton*>(dialog->Control(kSaveButtonId))->click();
    QFile file(target);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray text = report(kSaveAsTxt);
  const QByteArray html = report(kSaveAsHtml);
  CMACDlg::SaveDialogHooks() = saved;
  saveFormat = kSaveAsHtml;

  // A line end after the title and the time line, before each row (the
  // local rows and the one result) and before the foot.
  EXPECT_EQ(text.count("\r\n"), 2 + localRows + 1 + 1);
  // Every byte in both reports must be printable (at least 0x20 and not 0x7F) or be part of a CR
  // LF pair.
  for (const QByteArray& body : {text, html}) {
    for (int i = 0; i < body.size(); ++i) {
      const auto byte = static_cast<unsigned char>(body[i]);
      // A CR counts only when an LF follows it, and an LF only when a CR comes before it, so a
      // lone CR or LF fails.
      const bool lineEnd = (byte == '\r' && body.mid(i, 2) == "\r\n") || (byte == '\n' && i > 0 && body[i - 1] == '\r');
      EXPECT_TRUE(byte >= 0x20 ? byte != 0x7F : lineEnd) << "control byte " << int(byte) << " at " << i;
    }
  }
  // The markup characters arrive as entities in the page, while the replaced control characters
  // stay as '?'.
  EXPECT_TRUE(html.contains("forged?[2J??&quot;&lt;i&gt;(SNMP)</font>")) << html.toStdString();
}

TEST_F(ScanEndToEnd, StopEndsTheScanAndPutsTheStaticEntriesBack) {
  StartScan("198.18.1.0", "198.18.1.255", "1");
  // Stop once the throttle holds the scan (level 1 runs 40 probes at once).
  QElapsedTimer timer;
  timer.start();
  // Reads the number after "L[" in the status text, and gives 0 while the status does not have
  // that form.
  auto handled = [this] {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^L\\[(\\d+)/")).match(dialog->ControlText(kStatusTextId));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
  };
  // Polls every 5 ms until at least 45 addresses are handled, failing after 60 seconds.
  while (handled() < 45) {
    ASSERT_LT(timer.elapsed(), 60000) << dialog->ControlText(kStatusTextId).toStdString();
    QTest::qWait(5);
  }
  static_cast<QAbstractButton*>(dialog->Control(kStopButtonId))->click();
  ASSERT_TRUE(WaitForIdle(60000));
  EXPECT_TRUE(dialog->ControlText(kStatusTextId).startsWith(QStringLiteral("扫描被停止，耗时")));
  const std::vector<ScanRow> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].number, std::to_string(i + 1) + ".");
    // Nothing beyond the addresses dispatched before Stop took effect.
    EXPECT_LT(ntohl(inet_addr(Trimmed(rows[i].ip).c_str())), ntohl(inet_addr("198.18.1.100")));
  }
  // Once the scan is idle, Stop is disabled again.
  EXPECT_FALSE(dialog->Control(kStopButtonId)->isEnabled());
  EXPECT_EQ(StaticEntries(), staticBefore);
}

// Exit ends the process, so the real program runs as a child, driven by a
// preloaded library: it scans the local /24 slowly and clicks Exit while
// probes are still under way.
TEST_F(ScanEndToEnd, ExitDuringAScanPutsTheStaticEntriesBack) {
  // The program runs as a child with the driver preloaded, the environment giving the range and
  // the level, under a 120-second limit.
  const test_support::ProgramRun run = test_support::RunProgram(
      {LANTROVA_BINARY},
      {std::string("LD_PRELOAD=") + LANTROVA_EXIT_DRIVER, "LANTROVA_DRIVE_START=198.18.1.0",
       "LANTROVA_DRIVE_END=198.18.1.255", "LANTROVA_DRIVE_LEVEL=1"},
      std::chrono::seconds(120));
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.exited) << "the program did not end after Exit\n" << run.errors;
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The driver's error output must show that it clicked Exit while the status still began with
  // "L[", which means during the scan.
  EXPECT_NE(run.errors.find("driver: exit while \"L["), std::string::npos) << run.errors;
  // Even though the program ended by Exit, the static entries must be back as they were.
  EXPECT_EQ(StaticEntries(), staticBefore);
}

}  // namespace
