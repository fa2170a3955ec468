#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "scanner_dialog/main_dialog.h"
#include "tests/scanner_dialog/dialog_test_env.h"

using namespace scanner_dialog;

// One local address of the fake machine that the dialog starts on.
struct FakeLocalAddress {
  const char* ip;
  const char* mac;  // nullptr: its ARP query fails
  const char* netmask;
};

// Starts the main dialog on a fake machine (its local addresses come from
// the fixture, not from the system), with message boxes recorded and the
// process end observed instead of taken.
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
  std::unique_ptr<CMACDlg> dialog;
  // The program's own way of ending, which SetUp replaced.
  std::function<void(int)> savedExit;
};

inline const char* const kLevel5Status = "极速：速度极快，不解析主机名";
