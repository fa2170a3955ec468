// The scan's port over the real dialog: a worker's calls are carried out on
// the UI thread in the order made, each visible to the worker when it
// returns; progress steps never wait for the UI thread.
#include "scanner_dialog/dialog_scan_port.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

#include "tests/scanner_dialog/main_dialog_fixture.h"

using namespace host_discovery;
using namespace scanner_dialog;

namespace {

class DialogScanPortTest : public MainDialogFixture {
 protected:
  void SetUp() override {
    MainDialogFixture::SetUp();
    StartDialog({{"198.18.1.10", "00-1B-21-01-00-0A", "255.255.255.0"}});
    port = std::make_unique<DialogScanPort>(dialog.get());
  }
  void TearDown() override {
    port.reset();
    MainDialogFixture::TearDown();
  }
  // Runs work on a worker thread while the UI thread handles events.
  void OnWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
    });
    while (!done) QTest::qWait(5);
    worker.join();
  }

  std::unique_ptr<DialogScanPort> port;
};

// The focus through one run of the control group, switched from a worker
// as a scan or the static ARP list switches it.
struct FocusCase {
  const char* name;
  int focusedBefore;   // the control that has the focus as the group goes off
  int focusedDuring;   // 0: the user leaves it; else the control the user picks
  int focusedAfter;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class PortFocusTest : public DialogScanPortTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(PortFocusTest, TheFocusComesBackWithTheGroupUnlessTheUserMovedIt) {
  const FocusCase& c = GetParam();
  std::vector<ControlSwitch> off;
  std::vector<ControlSwitch> on;
  for (int id : kScanControls) {
    off.push_back({id, false});
    on.push_back({id, true});
  }
  dialog->Control(c.focusedBefore)->setFocus();
  OnWorker([&] {
    port->SwitchControls(off);
    port->EnableControl(kStopButtonId, true);
  });
  const bool inGroup = std::find(kScanControls.begin(), kScanControls.end(), c.focusedBefore) != kScanControls.end();
  if (inGroup) {
    // Not moved on to the next control (Exit after Scan): the keys stay
    // with the dialog, where Enter presses nothing.
    EXPECT_EQ(dialog->focusWidget(), dialog.get());
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(exits.empty());
  } else {
    EXPECT_EQ(dialog->focusWidget(), dialog->Control(c.focusedBefore));
  }
  if (c.focusedDuring != 0) dialog->Control(c.focusedDuring)->setFocus();
  OnWorker([&] {
    port->EnableControl(kStopButtonId, false);
    port->SwitchControls(on);
  });
  EXPECT_EQ(dialog->focusWidget(), dialog->Control(c.focusedAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PortFocusTest,
    testing::Values(FocusCase{"ScanButton", kScanButtonId, 0, kScanButtonId}, FocusCase{"StartAddress", kStartEditId, 0, kStartEditId},
                    FocusCase{"StopPickedThenOff", kScanButtonId, kStopButtonId, kScanButtonId},
                    FocusCase{"ListPicked", kScanButtonId, kResultListId, kResultListId}, FocusCase{"ExitPicked", kScanButtonId, kExitButtonId, kExitButtonId},
                    FocusCase{"OutsideTheGroup", kPhoneLookupButtonId, 0, kPhoneLookupButtonId}),
    [](const testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

TEST_F(DialogScanPortTest, WorkerCallsTakeEffectBeforeTheyReturn) {
  const int localRows = dialog->resultList->RowCount();
  int rowsSeen = 0;
  std::string macSeen;
  OnWorker([&] {
    const ControlSwitch off[] = {{kScanButtonId, false}, {kStartEditId, false}};
    port->SwitchControls(off);
    port->SetControlText(kStatusTextId, "L[1/1]:正在扫描[198.18.1.1]");
    port->AppendRow({"1.", "198.18.1.1 ", "00-25-9E-01-00-01", " ", "maker"});
    rowsSeen = port->RowCount();
    macSeen = port->CellText(rowsSeen - 1, kMacColumn);
    port->ShowMessage("扫描完毕，耗时1.000秒", MessageIcon::kInformation);
  });
  EXPECT_FALSE(Enabled(kScanButtonId));
  EXPECT_FALSE(Enabled(kStartEditId));
  EXPECT_TRUE(Enabled(kEndEditId));
  EXPECT_EQ(Text(kStatusTextId), QStringLiteral("L[1/1]:正在扫描[198.18.1.1]"));
  EXPECT_EQ(rowsSeen, localRows + 1);
  EXPECT_EQ(macSeen, "00-25-9E-01-00-01");
  EXPECT_EQ(dialog->resultList->CellText(localRows, 1), QStringLiteral("198.18.1.1 "));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("扫描完毕，耗时1.000秒"));
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::kInformation);
}

TEST_F(DialogScanPortTest, StepsNeverWaitAndKeepTheirPlaceAfterBlockingCalls) {
  OnWorker([&] {
    port->SetProgressRange(0, 100);
    port->SetProgressPosition(10);
  });
  // The UI thread now waits without handling events, as the exit wait does.
  auto steps = std::async(std::launch::async, [&] {
    for (int i = 0; i < 30; ++i) port->StepProgress();
  });
  const bool finishedAlone = steps.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  const int valueMeanwhile = dialog->progressBar->value();
  while (steps.wait_for(std::chrono::seconds(0)) != std::future_status::ready) QTest::qWait(5);
  EXPECT_TRUE(finishedAlone) << "a step waited for the UI thread";
  EXPECT_EQ(valueMeanwhile, 10) << "no step may run before the UI thread handles events";
  // Generous: the UI thread runs the queued steps as soon as it handles events.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->progressBar->value() >= 40; }, 5000)) << "steps lost";
  EXPECT_EQ(dialog->progressBar->value(), 40);
  OnWorker([&] { port->SetProgressPosition(99); });
  EXPECT_EQ(dialog->progressBar->value(), 99);
}

TEST_F(DialogScanPortTest, WorkerReadsEveryRowInTheListsCurrentOrder) {
  dialog->resultList->AppendRow({"1.", "198.18.1.20", "00-25-9E-01-00-20", "alpha", "maker a"});
  dialog->resultList->AppendRow({"2.", "198.18.1.3", "00-25-9E-01-00-03", "bravo", "maker b"});
  dialog->resultList->SortByColumn(1, true);
  std::vector<std::array<std::string, kResultColumns>> rows;
  OnWorker([&] { rows = port->Rows(); });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "本机");
  EXPECT_EQ(rows[1], (std::array<std::string, kResultColumns>{"2.", "198.18.1.3", "00-25-9E-01-00-03", "bravo", "maker b"}));
  EXPECT_EQ(rows[2][1], "198.18.1.20");
}

TEST_F(DialogScanPortTest, CallsOnTheUiThreadRunAtOnce) {
  port->SetControlText(kHostCounterId, "活动主机[3]");
  port->EnableControl(kStopButtonId, true);
  EXPECT_EQ(Text(kHostCounterId), QStringLiteral("活动主机[3]"));
  EXPECT_TRUE(Enabled(kStopButtonId));
}

}  // namespace
