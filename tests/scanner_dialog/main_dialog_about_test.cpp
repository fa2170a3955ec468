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
#include <QTimer>
#include <atomic>
#include <thread>

#include "scanner_dialog/about_dialog.h"
#include "scanner_dialog/app_settings.h"
#include "scanner_dialog/banner_check.h"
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

// The new-version thread as start-up wires it, with fakes for the check and
// the clock: the box is the dialog's, shown on the UI thread while the
// thread waits for the answer.
class BannerWiringTest : public MainDialogAboutTest {
 protected:
  void SetUp() override {
    MainDialogAboutTest::SetUp();
    savedStarter = BannerThreadStarter();
    BannerThreadStarter() = [this](const BannerCollaborators& with) {
      ++starts;
      wired = with;
    };
  }
  void TearDown() override {
    if (worker.joinable()) worker.join();
    BannerThreadStarter() = savedStarter;
    MainDialogAboutTest::TearDown();
  }

  std::function<void(const BannerCollaborators&)> savedStarter;
  int starts = 0;
  BannerCollaborators wired;
  std::thread worker;
};

class TwoRoundClock : public BannerClock {
 public:
  bool SleepMs(uint32_t ms) override {
    std::lock_guard lock(mutex);
    sleeps.push_back(ms);
    return sleeps.size() < 3;
  }
  std::mutex mutex;
  std::vector<uint32_t> sleeps;
};

TEST_F(BannerWiringTest, StartUpStartsTheThreadOnceWithTheRealParts) {
  StartDialog({kLan1});
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(wired.clock, &SystemBannerClock());
  ASSERT_TRUE(wired.check && wired.askYesNo && wired.open);
  EXPECT_EQ(*wired.check.target<int (*)(const char*)>(), &CheckBanner);
}

TEST_F(BannerWiringTest, TheAnnouncementIsTheDialogsBoxAndTheThreadWaitsForIt) {
  StartDialog({kLan1});
  boxes.answers = {BoxAnswer::kYes};
  TwoRoundClock clock;
  BannerCollaborators with = wired;
  std::atomic<int> checks{0};
  with.check = [&checks](const char*) {
    if (checks++ > 0) return 0;
    updateNote = "第一行\r\n第二行";
    return 1;
  };
  with.clock = &clock;
  worker = std::thread([with] { BannerThread(with); });

  // The thread cannot go on before the UI thread has shown the box.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return checks.load() == 2; }, 10000));
  worker.join();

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
  StartDialog({kLan1});
  std::atomic<bool> answered{false};
  worker = std::thread([&] {
    wired.askYesNo("新版本");
    answered = true;
  });
  // No event is handled yet, so no box can have been shown or answered.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(answered.load());
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, 10000));
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(desktop.Launched().empty()) << "No (the recorder's answer) opens nothing";
}

}  // namespace
