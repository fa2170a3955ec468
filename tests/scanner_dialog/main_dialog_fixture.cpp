#include "tests/scanner_dialog/main_dialog_fixture.h"

#include <arpa/inet.h>

#include <QAbstractButton>
#include <QTest>
#include <cstring>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_state.h"
#include "scanner_dialog/report_layout.h"
#include "scanner_dialog/result_filter.h"

using namespace host_discovery;
using namespace scanner_dialog;

void MainDialogFixture::SetUp() {
  savedExit = CMACDlg::ProcessExit();
  CMACDlg::ProcessExit() = [this](int code) { exits.push_back(code); };
  std::memset(&localInterfaces, 0, sizeof localInterfaces);
  rangeInput = RangeInputState{};
  scanState.maxSpeedLevel = 0;
  scanState.probeLimit = 0;
  scanState.runningProbes = 0;
  scanState.spinnerTick = 0;
  scanState.scanning = 0;
  saveFormat = kSaveAsHtml;
  resultFilterCache = ResultFilterCache{};
}

void MainDialogFixture::TearDown() {
  dialog.reset();
  CMACDlg::ProcessExit() = savedExit;
}

void MainDialogFixture::StartDialog(std::vector<FakeLocalAddress> addresses) {
  machine = std::move(addresses);
  CMACDlg::LocalQueries queries{
      [this] {
        std::strcpy(localInterfaces.hostName, "lab-scanner");
        int count = 0;
        for (const FakeLocalAddress& a : machine) {
          std::strcpy(localInterfaces.ipText[count], a.ip);
          localInterfaces.ipValue[count] = inet_addr(a.ip);  // network byte order
          ++count;
        }
        return count;
      },
      [this](const char* ip, char* mac) {
        for (const FakeLocalAddress& a : machine) {
          if (std::strcmp(a.ip, ip) != 0) continue;
          if (!a.mac) return -1;
          std::memcpy(mac, a.mac, 17);  // no terminator, like the ARP query
          return 0;
        }
        return -1;
      },
      [this](const char* ip, char* netmask) {
        for (const FakeLocalAddress& a : machine) {
          if (std::strcmp(a.ip, ip) == 0) {
            std::strcpy(netmask, a.netmask);
            return 0;
          }
        }
        return -1;
      }};
  dialog = std::make_unique<CMACDlg>(nullptr, queries);
  dialog->OnInitDialog();
  dialog->show();
  // Active, so that focus moves as a user's clicks and keys move it.
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
}

void MainDialogFixture::Click(int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog->Control(id));
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton);
}
