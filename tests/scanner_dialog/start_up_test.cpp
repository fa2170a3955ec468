// Start-up: the single-instance lock, the services the program gives its
// dialog and the profile's names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "platform/desktop/single_instance.h"
#include "scanner_dialog/banner_check.h"
#include "scanner_dialog/banner_worker.h"
#include "scanner_dialog/dialog_services.h"
#include "scanner_dialog/mac_app.h"
#include "scanner_dialog/main_dialog.h"
#include "tests/scanner_dialog/dialog_test_env.h"

using namespace scanner_dialog;

namespace {

// A machine without addresses and without a network: were the lock not
// refused, the dialog would end at its start, having asked nothing.
DialogServices MachineWithoutAddresses() {
  DialogServices services;
  services.collectLocalAddresses = [] { return 0; };
  services.netMeans = [] { return platform::NetMeans::kPrivileged; };
  services.bannerWait = [](uint32_t, std::stop_token) { return false; };
  return services;
}

TEST(StartUp, ASecondInstanceIsRefusedAndEndsWithZero) {
  // This process takes the lock first; the program's start-up then finds it
  // held, as a second copy would, whatever its file name (this one's is not
  // "Lantrova").
  platform::AcquireSingleInstanceLock("Lantrova");
  ASSERT_EQ(platform::AcquireSingleInstanceLock("Lantrova"), platform::InstanceLock::kAlreadyRunning);
  MessageBoxRecorder boxes;
  std::vector<int> exits;
  const auto savedExit = CMACDlg::ProcessExit();
  CMACDlg::ProcessExit() = [&](int code) { exits.push_back(code); };
  EXPECT_EQ(CMACApp(MachineWithoutAddresses()).InitInstance(*qApp), 0);
  CMACDlg::ProcessExit() = savedExit;
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Lantrova已运行！"));
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("start_up_test"));
  EXPECT_EQ(exits, std::vector<int>{0});
}

TEST(StartUpDeathTest, TheRefusedCopyExitsWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::AcquireSingleInstanceLock("Lantrova");
  EXPECT_EXIT(
      {
        SetMessageBoxHandler([](const MessageBoxRequest& request) {
          std::fprintf(stderr, "box: %s\n", request.text.toUtf8().constData());
          return BoxAnswer::kOk;
        });
        CMACApp(MachineWithoutAddresses()).InitInstance(*qApp);
        std::fprintf(stderr, "start-up went on\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "box: Lantrova");
}

// The plain function that a service holds, or nullptr.
template <typename Signature>
Signature* Held(const std::function<Signature>& service) {
  Signature* const* function = service.template target<Signature*>();
  return function != nullptr ? *function : nullptr;
}

// What the program's main hands its dialog: the machine's own services.
TEST(StartUp, TheProgramsDialogWorksOverTheMachinesOwnServices) {
  const DialogServices services = SystemDialogServices();
  EXPECT_EQ(Held(services.collectLocalAddresses), &host_discovery::CollectLocalAddresses);
  EXPECT_EQ(Held(services.lookupNetmask), &host_discovery::LookupNetmask);
  EXPECT_EQ(Held(services.netMeans), &platform::CurrentNetMeans);
  EXPECT_EQ(Held(services.helperRefusedAsUnsafe), &platform::NetHelperRefusedAsUnsafe);
  EXPECT_EQ(services.hosts, &host_discovery::NetworkHostQueries());
  EXPECT_EQ(services.neighbours, &host_discovery::SystemNeighbourTable());
  EXPECT_EQ(services.scanClock, &host_discovery::SystemScanClock());
  EXPECT_EQ(Held(services.checkBanner), &CheckBanner);
  EXPECT_EQ(Held(services.bannerWait), &WaitUnlessStopped);
}

TEST(StartUp, TheProfileIsAnIniFileNamedAfterTheProgram) {
  SetUpProfile();
  QSettings profile;
  EXPECT_EQ(profile.format(), QSettings::IniFormat);
  const QFileInfo file(profile.fileName());
  EXPECT_EQ(file.fileName(), QStringLiteral("start_up_test.ini"));
  EXPECT_EQ(file.dir().dirName(), QStringLiteral("应用程序向导生成的本地应用程序"));
  EXPECT_TRUE(profile.fileName().startsWith(TestHomeDirectory()));
}

}  // namespace
