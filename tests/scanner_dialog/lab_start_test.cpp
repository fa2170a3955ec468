// The main dialog started on the lab's scanner host with the real
// local-address queries: two interfaces, two local rows.
#include <gtest/gtest.h>

#include <QTest>

#include "host_discovery/local_interfaces.h"
#include "scanner_dialog/main_dialog.h"
#include "tests/netlab/lab_topology.h"
#include "tests/scanner_dialog/dialog_test_env.h"
#include "vendor_directory/vendor_lookup.h"

using namespace host_discovery;
using namespace vendor_directory;
using namespace scanner_dialog;

namespace {

// The services are the lab's own, so the rows below come from the machine's real interface and
// address queries, not from a fake.
TEST(LabStart, LocalRowsAndRangeComeFromTheMachinesInterfaces) {
  MessageBoxRecorder boxes;
  CMACDlg dialog(LabDialogServices());
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Any box shown during start-up fails the test, and the texts of all boxes, joined with '|',
  // become the failure message.
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().join(u'|').toStdString();

  // Rows follow the interface order, so row 0 must be the first lab LAN and row 1 the second.
  const netlab::LabHost hosts[] = {netlab::kScannerLan1, netlab::kScannerLan2};
  ASSERT_EQ(dialog.resultList->RowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    // A zeroed buffer of kVendorTextSize for LookupVendor, whose returned text is the expected
    // vendor cell.
    char vendor[kVendorTextSize] = {};
    EXPECT_EQ(dialog.resultList->CellText(row, 0), QStringLiteral("本机"));
    EXPECT_EQ(dialog.resultList->CellText(row, 1), QString::fromLatin1(hosts[row].ip));
    EXPECT_EQ(dialog.resultList->CellText(row, 2), QString::fromLatin1(hosts[row].mac));
    EXPECT_EQ(dialog.resultList->CellText(row, 3), QString::fromUtf8(localInterfaces.hostName));
    EXPECT_EQ(dialog.resultList->CellText(row, 4), QString::fromUtf8(LookupVendor(hosts[row].mac, vendor)));
  }
  EXPECT_FALSE(dialog.resultList->CellText(0, 4).startsWith(QStringLiteral("Unk")));
  EXPECT_STREQ(localInterfaces.netmaskText[0], netlab::kLan1Mask);
  EXPECT_EQ(dialog.ControlText(kStartEditId), QStringLiteral("198.18.1.0"));
  EXPECT_EQ(dialog.ControlText(kEndEditId), QStringLiteral("198.18.1.255"));

  // The switch goes to the second interface's block and back.
  QTest::mouseClick(qobject_cast<QWidget*>(dialog.Control(kSwitchInterfaceButtonId)), Qt::LeftButton);
  EXPECT_EQ(dialog.ControlText(kStartEditId), QStringLiteral("198.18.2.0"));
  EXPECT_EQ(dialog.ControlText(kEndEditId), QStringLiteral("198.18.2.255"));
  // With two interfaces, a second click wraps back to the first.
  QTest::mouseClick(qobject_cast<QWidget*>(dialog.Control(kSwitchInterfaceButtonId)), Qt::LeftButton);
  EXPECT_EQ(dialog.ControlText(kStartEditId), QStringLiteral("198.18.1.0"));
}

}  // namespace
