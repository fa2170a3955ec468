/*
 * Implements the main-dialog fixture. SetUp zeroes the program's global interface, range, scan and
 * filter state, redirects the process end into `exits`, and wires `services` to the fake machine.
 * The fake's addresses, netmasks and MACs are read from `machine` only when the dialog asks, so
 * StartDialog must fill `machine` before it builds the dialog. TearDown releases held probes
 * before it destroys the dialog, and then restores the real exit.
 */
#include "tests/scanner_dialog/main_dialog_fixture.h"

#include <arpa/inet.h>

#include <QAbstractButton>
#include <QTest>
#include <cstring>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/scan_state.h"
#include "scanner_dialog/report_layout.h"
#include "scanner_dialog/result_filter.h"

using namespace host_discovery;
using namespace scanner_dialog;

// Copies exactly 17 characters, so the caller's buffer must supply its own terminator.
int32_t FakeMachineQueries::QueryMacByArp(const char* ip, char* mac) {
  for (const FakeLocalAddress& a : machine_) {
    if (std::strcmp(a.ip, ip) != 0) continue;
    if (!a.mac) return -1;
    std::memcpy(mac, a.mac, 17);  // no terminator, like the ARP query
    return 0;
  }
  return others_.QueryMacByArp(ip, mac);
}

void MainDialogFixture::SetUp() {
  savedExit = CMACDlg::ProcessExit();
  // TearDown restores the saved function only after the dialog is gone, so an exit during
  // destruction is still recorded.
  CMACDlg::ProcessExit() = [this](int code) { exits.push_back(code); };
  // These globals outlive each test, so every test starts from zeroes and defaults.
  std::memset(&localInterfaces, 0, sizeof localInterfaces);
  rangeInput = RangeInputState{};
  scanState.maxSpeedLevel = 0;
  scanState.probeLimit = 0;
  scanState.runningProbes = 0;
  scanState.spinnerTick = 0;
  scanState.scanning = 0;
  saveFormat = kSaveAsHtml;
  resultFilterCache = ResultFilterCache{};

  services.collectLocalAddresses = [this] {
    std::strcpy(localInterfaces.hostName, "lab-scanner");
    int count = 0;
    for (const FakeLocalAddress& a : machine) {
      std::strcpy(localInterfaces.ipText[count], a.ip);
      localInterfaces.ipValue[count] = inet_addr(a.ip);  // network byte order
      ++count;
    }
    return count;
  };
  services.lookupNetmask = [this](const char* ip, char* netmask) {
    for (const FakeLocalAddress& a : machine) {
      if (std::strcmp(a.ip, ip) == 0) {
        std::strcpy(netmask, a.netmask);
        return 0;
      }
    }
    // An unknown address gets -1, and its netmask buffer is left untouched.
    return -1;
  };
  services.netMeans = [] { return platform::NetMeans::kPrivileged; };
  services.helperRefusedAsUnsafe = [] { return false; };
  services.hosts = &queries;
  services.neighbours = &neighbours;
  services.scanClock = &SystemScanClock();
  // A check that fails and a wait that returns false end the new-version thread before its first
  // check.
  services.checkBanner = [](const char*) { return -1; };
  services.bannerWait = [](uint32_t, std::stop_token) { return false; };
}

void MainDialogFixture::TearDown() {
  // A scan whose probes a test held must end before the dialog goes.
  hosts.ReleaseAll();
  dialog.reset();
  CMACDlg::ProcessExit() = savedExit;
}

void MainDialogFixture::StartDialog(std::vector<FakeLocalAddress> addresses) {
  machine = std::move(addresses);
  dialog = std::make_unique<CMACDlg>(services);
  // The return value is ignored, so a test can observe a start-up that ends the program.
  dialog->OnInitDialog();
  dialog->show();
  // Active, so that focus moves as a user's clicks and keys move it.
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
}

void MainDialogFixture::Click(int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog->Control(id));
  // The id goes into the failure message, so a control that is missing or is no button names
  // itself.
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}
