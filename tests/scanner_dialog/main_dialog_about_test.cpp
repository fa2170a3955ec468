// The main dialog's edges: the about box from the menu and the hidden
// button, where the menu is offered, the phone-lookup dialog, the chat
// group's button, and the new-version thread's way to the dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "scanner_dialog/about_dialog.h"
#include "scanner_dialog/app_settings.h"
#include "scanner_dialog/banner_check.h"
#include "scanner_dialog/banner_worker.h"
#include "scanner_dialog/phone_lookup_dialog.h"
#include "tests/platform/row_printing.h"
#include "tests/scanner_dialog/fake_desktop.h"
#include "tests/scanner_dialog/main_dialog_fixture.h"

using namespace scanner_dialog;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

const FakeLocalAddress kLan1{"198.18.1.10", "00-1B-21-01-00-0A", "255.255.255.0"};

// Runs `act` on the modal dialog that the next modal loop opens, once it is
// up, and notes its class name.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QTimer::singleShot(0, [this] { Poll(); });
  }
  QString seen;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      QTimer::singleShot(10, [this] { Poll(); });
      return;
    }
    seen = QString::fromLatin1(modal->metaObject()->className());
    act_(modal);
  }
  std::function<void(QWidget*)> act_;
};

void CloseWith(QWidget* modal, Qt::Key key) { QTest::keyClick(modal, key); }

class MainDialogAboutTest : public MainDialogFixture {
 protected:
  QMenu* Menu() const { return dialog->findChild<QMenu*>(QStringLiteral("systemMenu")); }

  // A right click that the widget at `at` (dialog coordinates) receives
  // first, passed on to the dialog when the widget has no menu of its own.
  void RightClickAt(QPoint at) {
    QWidget* target = dialog->childAt(at);
    if (target == nullptr) target = dialog.get();
    const QPoint local = target->mapFrom(dialog.get(), at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);
  }

  FakeDesktop desktop;
};

TEST_F(MainDialogAboutTest, TheMenuItemOpensTheAboutBox) {
  StartDialog({kLan1});
  ModalWatcher watcher([](QWidget* modal) { CloseWith(modal, Qt::Key_Escape); });
  Menu()->actions().first()->trigger();
  EXPECT_EQ(watcher.seen, QString::fromLatin1(CAboutDlg::staticMetaObject.className()));
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainDialogAboutTest, TheAboutBoxAndTheDialogShowTheProgramIcon) {
  StartDialog({kLan1});
  EXPECT_FALSE(dialog->dialogIcon.isNull());
  EXPECT_FALSE(dialog->windowIcon().isNull());
  CAboutDlg about;
  bool iconShown = false;
  for (QLabel* label : about.findChildren<QLabel*>()) iconShown = iconShown || !label->pixmap().isNull();
  EXPECT_TRUE(iconShown);
}

TEST_F(MainDialogAboutTest, TheHiddenButtonOpensTheAboutBox) {
  StartDialog({kLan1});
  ModalWatcher watcher([](QWidget* modal) { CloseWith(modal, Qt::Key_Return); });
  qobject_cast<QAbstractButton*>(dialog->Control(kAboutButtonId))->click();
  EXPECT_EQ(watcher.seen, QString::fromLatin1(CAboutDlg::staticMetaObject.className()));
}

TEST_F(MainDialogAboutTest, TheMenuIsOfferedOnTheBackgroundOnly) {
  StartDialog({kLan1});
  struct Spot {
    const char* what;
    QPoint at;
    bool offered;
  };
  const QRect group = dialog->Control(kRangeGroupId)->geometry();
  const Spot spots[] = {
      {"scan button", dialog->Control(kScanButtonId)->geometry().center(), false},
      {"status text", dialog->Control(kStatusTextId)->geometry().center(), false},
      {"host counter", dialog->Control(kHostCounterId)->geometry().center(), false},
      {"progress bar", dialog->Control(kProgressBarId)->geometry().center(), false},
      {"group button", dialog->Control(kGroupLinkButtonId)->geometry().center(), false},
      {"background", QPoint(dialog->width() - 2, dialog->height() - 2), true},
      {"frame of a group", QPoint(group.left() + 2, group.bottom() - 2), true},
  };
  for (const Spot& spot : spots) {
    RightClickAt(spot.at);
    EXPECT_EQ(Menu()->isVisible(), spot.offered) << spot.what;
    Menu()->hide();
  }
}

TEST_F(MainDialogAboutTest, TheGroupButtonOpensTheInvitationAndSaysNothing) {
  StartDialog({kLan1});
  desktop.results = {FakeDesktop::Exited(0), FakeDesktop::NotStarted(ENOENT), FakeDesktop::Exited(4)};
  for (int i = 0; i < 3; ++i) Click(kGroupLinkButtonId);
  EXPECT_EQ(desktop.Launched(),
            std::vector<FakeDesktop::Argv>(3, FakeDesktop::Argv{"xdg-open", app_settings::groupInviteAddress}));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(desktop.HandlerQueries(), 0);
}

struct PhoneLookupCase {
  const char* name;
  std::function<void(CDWX*)> close;
  int result;
};

class PhoneLookupTest : public MainDialogAboutTest, public testing::WithParamInterface<PhoneLookupCase> {};

TEST_P(PhoneLookupTest, ClosesAndTheMainDialogIgnoresHow) {
  StartDialog({kLan1});
  int result = -1;
  bool frameless = false;
  bool pictureShown = false;
  ModalWatcher watcher([&](QWidget* modal) {
    auto* lookup = qobject_cast<CDWX*>(modal);
    ASSERT_NE(lookup, nullptr);
    frameless = lookup->windowFlags().testFlag(Qt::FramelessWindowHint);
    QPushButton* picture = lookup->pictureButton();
    pictureShown = picture->objectName() == QStringLiteral("1087") && picture->isDefault() &&
                   !picture->icon().isNull() && picture->iconSize() == QSize(173, 173);
    QObject::connect(lookup, &QDialog::finished, [&result](int r) { result = r; });
    GetParam().close(lookup);
  });
  Click(kPhoneLookupButtonId);
  EXPECT_EQ(watcher.seen, QString::fromLatin1(CDWX::staticMetaObject.className()));
  EXPECT_TRUE(frameless);
  EXPECT_TRUE(pictureShown);
  EXPECT_EQ(result, GetParam().result);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Closings, PhoneLookupTest,
    testing::Values(
        PhoneLookupCase{"Enter", [](CDWX* d) { QTest::keyClick(d, Qt::Key_Return); }, QDialog::Accepted},
        PhoneLookupCase{"Esc", [](CDWX* d) { QTest::keyClick(d, Qt::Key_Escape); }, QDialog::Rejected},
        PhoneLookupCase{"PictureClick", [](CDWX* d) { QTest::mouseClick(d->pictureButton(), Qt::LeftButton); },
                        QDialog::Accepted}),
    [](const auto& info) { return std::string(info.param.name); });

// The new-version check as the dialog runs it, over fake banner parts: a
// check that records its calls and answers from a script, and waits that
// the test paces. The box is the dialog's, shown on the UI thread while the
// thread waits for the answer.
class BannerParts {
 public:
  // Each check gives the next of `answers` (then 0); an announcement's note
  // is set as the real check sets it.
  std::vector<int> answers;
  // Waits that return true before the thread ends (false) by itself; the
  // first one is held until Go().
  size_t rounds = 2;
  // From the second wait on, a real wait that only the owner's stop ends.
  bool waitUntilStopped = false;

  void WireInto(DialogServices& services) {
    services.checkBanner = [this](const char* url) {
      std::lock_guard lock(mutex_);
      urls_.push_back(url);
      const int answer = urls_.size() <= answers.size() ? answers[urls_.size() - 1] : 0;
      if (answer == 1) updateNote = "第一行\r\n第二行";
      return answer;
    };
    services.bannerWait = [this](uint32_t ms, std::stop_token stop) {
      size_t round;
      {
        std::unique_lock lock(mutex_);
        waits_.push_back(ms);
        round = waits_.size();
        if (round == 1) went_.wait(lock, [this] { return go_; });
      }
      bool goOn = round <= rounds;
      if (round > 1 && waitUntilStopped) goOn = WaitUnlessStopped(ms, stop);
      std::lock_guard lock(mutex_);
      if (!goOn) ended_ = true;
      return goOn;
    };
  }
  void Go() {
    std::lock_guard lock(mutex_);
    go_ = true;
    went_.notify_all();
  }
  std::vector<std::string> Checks() {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  std::vector<uint32_t> Waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  // The thread's last wait has returned false: it has ended or is ending.
  bool Ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable went_;
  bool go_ = false;
  std::vector<std::string> urls_;
  std::vector<uint32_t> waits_;
  bool ended_ = false;
};

// Polls without handling events, so that nothing the thread hands to the UI
// thread can run meanwhile.
bool WaitWithoutEvents(const std::function<bool()>& condition) { return scanfake::WaitFor(condition, 10000); }

class BannerWiringTest : public MainDialogAboutTest {
 protected:
  void StartWithBanner() {
    banner.WireInto(services);
    StartDialog({kLan1});
  }
  BannerParts banner;
};

TEST_F(BannerWiringTest, StartUpStartsTheCheckThroughTheServices) {
  StartWithBanner();
  banner.Go();
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner.Ended(); }, 10000));
  // 3 s after start, then every half hour; the thread ends on its third wait.
  EXPECT_EQ(banner.Waits(), (std::vector<uint32_t>{3000, 1800000, 1800000}));
  EXPECT_EQ(banner.Checks(), (std::vector<std::string>{app_settings::bannerFileAddress, app_settings::bannerFileAddress}));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BannerWiringTest, TheAnnouncementIsTheDialogsBoxAndTheThreadWaitsForIt) {
  banner.answers = {1};
  boxes.answers = {BoxAnswer::kYes};
  StartWithBanner();
  banner.Go();

  // The thread cannot go on before the UI thread has shown the box.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner.Checks().size() == 2; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner.Ended(); }, 10000));

  ASSERT_EQ(boxes.boxes.size(), 1u);
  const MessageBoxRequest& box = boxes.boxes[0];
  EXPECT_EQ(box.owner, dialog.get());
  EXPECT_EQ(box.icon, BoxIcon::kWarning);
  EXPECT_EQ(box.buttons, BoxButtons::kYesNo);
  EXPECT_EQ(box.text, QStringLiteral("软件有新版本了！\n新版本更新内容：\n第一行\n第二行\n"
                                     "是否下载最新版本，“是”会跳转到下载页面，“否”后续会有提示更新"));
  EXPECT_EQ(desktop.Launched(), (std::vector<FakeDesktop::Argv>{{"xdg-open", app_settings::makerSiteAddress}}));
}

TEST_F(BannerWiringTest, AnAnswerIsAwaitedBeforeTheThreadGoesOn) {
  banner.answers = {1};
  StartWithBanner();
  banner.Go();
  const auto answered = [&] { return banner.Waits().size() >= 2; };  // the thread went on to its next wait
  ASSERT_TRUE(WaitWithoutEvents([&] { return banner.Checks().size() == 1; }));
  // No event is handled yet, so no box can have been shown or answered.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(answered());
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_TRUE(QTest::qWaitFor(answered, 10000));
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(desktop.Launched().empty()) << "No (the recorder's answer) opens nothing";
}

// The dialog goes while its check's thread is busy: the destruction wakes
// the half-hour wait (or releases the question that waits for the UI
// thread), joins the thread and returns; nothing of the thread runs after.
struct BannerEndCase {
  const char* name;
  int answer;  // of the one check: 0 the thread waits for the next check, 1 it asks the user
};

class BannerOwnerTest : public BannerWiringTest, public testing::WithParamInterface<BannerEndCase> {};

TEST_P(BannerOwnerTest, DestroyingTheDialogStopsAndJoinsTheThread) {
  banner.answers = {GetParam().answer};
  banner.waitUntilStopped = true;
  StartWithBanner();
  banner.Go();
  if (GetParam().answer == 1) {
    // The question goes to the UI thread, which handles no event from here.
    ASSERT_TRUE(WaitWithoutEvents([&] { return banner.Checks().size() == 1; }));
  } else {
    ASSERT_TRUE(WaitWithoutEvents([&] { return banner.Waits().size() == 2; }));
  }
  QElapsedTimer timer;
  timer.start();
  dialog.reset();
  // Woken, not run out: the wait was for half an hour.
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_TRUE(banner.Ended()) << "the thread outlived its dialog";
  EXPECT_EQ(banner.Checks().size(), 1u);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(desktop.Launched().empty());
  QCoreApplication::processEvents();  // whatever the thread handed over is dropped
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, BannerOwnerTest,
                         testing::Values(BannerEndCase{"WaitingForTheNextCheck", 0}, BannerEndCase{"AskingTheUser", 1}),
                         [](const testing::TestParamInfo<BannerEndCase>& info) { return std::string(info.param.name); });

}  // namespace
