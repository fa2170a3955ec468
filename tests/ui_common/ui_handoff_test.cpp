// The hand-off of work to the UI thread: where jobs run, in what order,
// that a waiting worker returns only once its job has run, and what a
// worker meets once the owner (the window) is gone.
#include "ui_common/ui_handoff.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/window_scanner/gui_test_main.h"

namespace {

using namespace std::chrono_literals;
using gui_test::WaitUntil;
using ui_common::UiHandoff;

bool OnQtUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

TEST(UiHandoffTest, AWorkersJobRunsOnTheUiThreadBeforeRunReturns) {
  QObject owner;
  const UiHandoff handoff(&owner);
  std::atomic<bool> returned{false};
  bool ranOnUi = false;
  bool ran = false;
  std::thread worker([&] {
    ran = handoff.Run([&] { ranOnUi = OnQtUiThread(); });
    returned = true;
  });
  // Without events handled the job cannot run, so the worker still waits.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); }, 5s));
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranOnUi);
}

TEST(UiHandoffTest, OnTheUiThreadAJobRunsAtOnceAndAPostWaitsForTheQueue) {
  QObject owner;
  const UiHandoff handoff(&owner);
  std::vector<int> order;
  EXPECT_TRUE(handoff.OnUiThread());
  handoff.Post([&] { order.push_back(1); });
  EXPECT_TRUE(handoff.Run([&] { order.push_back(2); }));
  EXPECT_EQ(order, (std::vector<int>{2}));
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(UiHandoffTest, PostsNeverWaitAndRunInOrderWithWaitingCalls) {
  QObject owner;
  const UiHandoff handoff(&owner);
  std::vector<int> order;  // UI thread only
  auto worker = std::async(std::launch::async, [&] {
    for (int i = 0; i < 100; ++i) {
      if (i % 10 == 9) {
        handoff.Run([&order, i] { order.push_back(i); });
      } else {
        handoff.Post([&order, i] { order.push_back(i); });
      }
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }, 5s));
  QCoreApplication::processEvents();
  std::vector<int> expected;
  for (int i = 0; i < 100; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
}

// How a hand-off ends: its owner goes, or the owner closes it before it
// goes (to join its workers first). Either way alike.
struct EndCase {
  const char* name;
  void (*end)(std::unique_ptr<QObject>& owner, const UiHandoff& handoff);
};

class UiHandoffEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(UiHandoffEndTest, JobsAreDroppedAndWorkersReleased) {
  auto owner = std::make_unique<QObject>();
  const UiHandoff handoff(owner.get());
  std::atomic<int> ran{0};
  std::promise<bool> waited;
  std::thread worker([&] {
    handoff.Post([&] { ++ran; });
    waited.set_value(handoff.Run([&] { ++ran; }));
  });
  auto answer = waited.get_future();
  // The worker's jobs wait in the queue; the hand-off ends before they run.
  EXPECT_EQ(answer.wait_for(100ms), std::future_status::timeout);
  GetParam().end(owner, handoff);
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready) << "a worker waits for ever";
  EXPECT_FALSE(answer.get());
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.load(), 0);
  // Later requests return at once, unrun.
  std::thread late([&] {
    EXPECT_FALSE(handoff.Run([&] { ++ran; }));
    handoff.Post([&] { ++ran; });
  });
  late.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, UiHandoffEndTest,
    testing::Values(EndCase{"OwnerGone", [](std::unique_ptr<QObject>& owner, const UiHandoff&) { owner.reset(); }},
                    EndCase{"ClosedWhileTheOwnerLives",
                            [](std::unique_ptr<QObject>&, const UiHandoff& handoff) { handoff.Close(); }}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
