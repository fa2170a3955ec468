#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "scanner_dialog/dialog_services.h"
#include "scanner_dialog/main_dialog.h"
#include "tests/host_discovery/scan_fakes.h"
#include "tests/scanner_dialog/dialog_test_env.h"

using namespace scanner_dialog;

// One local address of the fake machine that the dialog starts on.
struct FakeLocalAddress {
  const char* ip;
  const char* mac;  // nullptr: its ARP query fails
  const char* netmask;
};

// The fake machine's host queries: its own addresses answer from the
// fixture's machine (read at each query, so a test may change a MAC between
// two rebuilds of the local rows); every other address is asked of the
// scripted fake behind it, as a scan's probes ask.
class FakeMachineQueries : public host_discovery::HostQueries {
 public:
  FakeMachineQueries(const std::vector<FakeLocalAddress>& machine, scanfake::FakeQueries& others)
      : machine_(machine), others_(others) {}
  int32_t QueryMacByArp(const char* ip, char* mac) override;
  int32_t QueryMacByNetBios(const char* ip, char* mac) override { return others_.QueryMacByNetBios(ip, mac); }
  int32_t QueryMacBySnmp(const char* ip, char* mac) override { return others_.QueryMacBySnmp(ip, mac); }
  void LookupVendor(const char* mac, char* vendor) override { others_.LookupVendor(mac, vendor); }
  void ResolveHostName(const char* ip, char* hostName) override { others_.ResolveHostName(ip, hostName); }

 private:
  const std::vector<FakeLocalAddress>& machine_;
  scanfake::FakeQueries& others_;
};

// Starts the main dialog on a fake machine: its local addresses come from
// the fixture, the hosts a scan finds from `hosts`, the ARP cache is
// `neighbours`; message boxes are recorded and the process end observed
// instead of taken. Nothing reaches the network, so no lab is needed. The
// new-version check ends before its first check unless a test gives
// `services` other banner parts before StartDialog.
class MainDialogFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void StartDialog(std::vector<FakeLocalAddress> addresses);

  QString Text(int id) const { return dialog->ControlText(id); }
  bool Enabled(int id) const { return dialog->Control(id)->isEnabled(); }
  void Click(int id);
  CEdit* Edit(int id) const { return qobject_cast<CEdit*>(dialog->Control(id)); }

  MessageBoxRecorder boxes;
  std::vector<int> exits;
  std::vector<FakeLocalAddress> machine;
  scanfake::FakeQueries hosts;
  FakeMachineQueries queries{machine, hosts};
  scanfake::FakeNeighbours neighbours;
  DialogServices services;
  std::unique_ptr<CMACDlg> dialog;
  // The program's own way of ending, which SetUp replaced.
  std::function<void(int)> savedExit;
};

inline const char* const kLevel5Status = "极速：速度极快，不解析主机名";
