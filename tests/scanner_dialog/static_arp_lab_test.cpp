// The static ARP list of the real dialog on the lab's scanner host: the
// permanent entries it makes (read back through netlink), the controls held
// until its box is closed, and what the box says without cap_net_admin.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <net/if.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "host_discovery/scan_dialog_port.h"
#include "platform/netcore/neighbour_netlink.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/result_filter.h"
#include "tests/platform/lab_guard.h"
#include "tests/scanner_dialog/dialog_test_env.h"
#include "tests/scanner_dialog/scan_lab_support.h"

using namespace host_discovery;
using namespace scanner_dialog;

namespace {

// Addresses that no lab host holds, in the scanner's two subnets and behind
// the router.
constexpr const char* kLan1Free = netlab::kStaticListLan1;
constexpr const char* kLan1Refused = netlab::kStaticListRefused;
constexpr const char* kLan1Empty = netlab::kStaticListEmpty;
constexpr const char* kLan2Free = netlab::kStaticListLan2;
constexpr const char* kLan3Free = netlab::kStaticListLan3;
constexpr const char* kMac1 = "02-4C-54-01-01-41";
constexpr const char* kMac2 = "02-4C-54-02-01-41";
constexpr const char* kMac3 = "02-4C-54-03-01-41";
constexpr const char* kMadeBox = "ARP静态列表已生成，可用arp -a命令查看结果，跨网段地址已被排除";

// A box as the user saw it, with the states of the controls behind it.
struct SeenBox {
  QString text;
  BoxIcon icon;
  std::vector<bool> scanControlsEnabled;
  bool stopEnabled;
};

std::string EntryText(const char* ip, const char* mac, const char* interfaceName) {
  return std::string(ip) + " " + mac + " if" + std::to_string(if_nametoindex(interfaceName));
}

class StaticArpLab : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scanlab::InScannerNamespace()) << "run inside the lab's scanner namespace";
    RemoveTestEntries();
    before = scanlab::StaticEntries();
    resultFilterCache = ResultFilterCache{};
    previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      SeenBox box{request.text, request.icon, {}, dialog->Control(kStopButtonId)->isEnabled()};
      for (int id : kScanControls) box.scanControlsEnabled.push_back(dialog->Control(id)->isEnabled());
      boxes.push_back(box);
      return BoxAnswer::kOk;
    });
    dialog = std::make_unique<CMACDlg>(LabDialogServices());
    ASSERT_TRUE(dialog->OnInitDialog());
    dialog->show();
    ASSERT_EQ(dialog->resultList->RowCount(), 2);
    // As a scan lists them: the row after a refused one carries a space.
    const QStringList rows[] = {{"1.", kLan1Free, kMac1, "free-1", "maker"},
                                {"2.", kLan3Free, kMac3, "remote", "maker"},
                                {"3.", kLan1Refused, "目标主机拒绝查询", "Unknown", ""},
                                {"4.", QString(kLan2Free) + " ", kMac2, "free-2", "maker"},
                                {"5.", kLan1Empty, "", "Unknown", ""}};
    for (const QStringList& row : rows) dialog->resultList->AppendRow(row);
  }

  void TearDown() override {
    dialog.reset();
    SetMessageBoxHandler(previousHandler);
    RemoveTestEntries();
    EXPECT_EQ(scanlab::StaticEntries(), before);
  }

  static void RemoveTestEntries() {
    platform::RouteSocket socket;
    for (const char* ip : {kLan1Free, kLan1Refused, kLan1Empty, kLan2Free, kLan3Free}) {
      for (const char* name : {"eth0", "eth1"}) {
        platform::DeleteNeighbour(socket, static_cast<int>(if_nametoindex(name)), inet_addr(ip));
      }
    }
  }

  // Static entries that were not there before the test.
  std::vector<std::string> Added() const {
    const std::vector<std::string> now = scanlab::StaticEntries();
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
  }

  // Clicks the button and waits until a box was shown and the button is
  // back (the run has ended, or none started).
  void ClickStaticArp() {
    const size_t seen = boxes.size();
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog->Control(kStaticArpButtonId)), Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    while (boxes.size() == seen || !dialog->Control(kStaticArpButtonId)->isEnabled()) {
      ASSERT_LT(timer.elapsed(), 20000) << dialog->ControlText(kStatusTextId).toStdString();
      QTest::qWait(10);
    }
  }

  void ExpectAllScanControlsEnabled(bool enabled) {
    for (int id : kScanControls) EXPECT_EQ(dialog->Control(id)->isEnabled(), enabled) << id;
  }

  std::vector<std::string> before;
  std::vector<SeenBox> boxes;
  MessageBoxHandler previousHandler;
  std::unique_ptr<CMACDlg> dialog;
};

TEST_F(StaticArpLab, EntriesForTheLocalSubnetRowsWithAMacAndControlsHeldUntilTheBoxCloses) {
  ClickStaticArp();
  EXPECT_EQ(Added(), (std::vector<std::string>{EntryText(kLan1Free, kMac1, "eth0"),
                                               EntryText(kLan2Free, kMac2, "eth1")}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QString::fromUtf8(kMadeBox));
  EXPECT_EQ(boxes[0].icon, BoxIcon::kInformation);
  EXPECT_EQ(boxes[0].scanControlsEnabled, std::vector<bool>(kScanControls.size(), false));
  EXPECT_FALSE(boxes[0].stopEnabled);
  EXPECT_EQ(dialog->ControlText(kStatusTextId), QStringLiteral("ARP静态列表已生成"));
  ExpectAllScanControlsEnabled(true);
  EXPECT_FALSE(dialog->Control(kStopButtonId)->isEnabled());
}

TEST_F(StaticArpLab, OnlyTheRowsThatAFilterLeftAreProcessed) {
  dialog->SetControlText(kFilterEditId, QStringLiteral("198.18.2."));
  ASSERT_EQ(dialog->resultList->RowCount(), 3);
  ClickStaticArp();
  EXPECT_EQ(Added(), std::vector<std::string>{EntryText(kLan2Free, kMac2, "eth1")});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QString::fromUtf8(kMadeBox));
}

TEST_F(StaticArpLab, LocalRowsOnlyWarnAndChangeNothing) {
  QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog->Control(kClearButtonId)), Qt::LeftButton);
  ASSERT_EQ(dialog->resultList->RowCount(), 2);
  const QString status = dialog->ControlText(kStatusTextId);
  ClickStaticArp();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("请先扫描，只有有扫描结果后才能生成静态列表！"));
  EXPECT_EQ(boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(boxes[0].scanControlsEnabled, std::vector<bool>(kScanControls.size(), true));
  QTest::qWait(100);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(dialog->ControlText(kStatusTextId), status);
  ExpectAllScanControlsEnabled(true);
  EXPECT_TRUE(Added().empty());
}

// The run's thread starts while the UI thread lacks cap_net_admin and keeps
// that reduced set: the kernel refuses both entries.
TEST_F(StaticArpLab, WithoutCapNetAdminTheBoxSaysHowManyFailedAndWhy) {
  {
    lab_guard::WithoutCapability noAdmin(CAP_NET_ADMIN);
    ClickStaticArp();
  }
  EXPECT_TRUE(Added().empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("ARP静态列表有2条未能生成（共2条），原因：程序没有修改ARP缓存的权限（cap_net_admin）。"
                                          "可用arp -a命令查看结果，跨网段地址已被排除"));
  EXPECT_EQ(boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(dialog->ControlText(kStatusTextId), QStringLiteral("ARP静态列表有2条未能生成"));
  ExpectAllScanControlsEnabled(true);
}

}  // namespace
