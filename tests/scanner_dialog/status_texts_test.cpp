// Texts of our own in the dialog's status line (1022) show whole in it,
// measured as the label paints them with the dialog's font: the notices at
// start without privileges or with an unsafe helper, the static ARP list's
// count of entries it could not make (its box carries the reasons) and the
// end of a scan that could not probe every address, with the largest counts
// a scan can have and both forms of the time. The dialog is made but never
// shown, so nothing of it starts.
#include <gtest/gtest.h>

#include <QLabel>

#include "host_discovery/scan_rules.h"
#include "host_discovery/static_arp_list.h"
#include "scanner_dialog/dialog_services.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/status_texts.h"
#include "tests/scanner_dialog/dialog_test_env.h"
#include "tests/ui_common/text_recording_style.h"
#include "ui_common/net_helper_texts.h"

namespace {

using host_discovery::ElapsedText;
using host_discovery::StaticArpStatusText;

TEST(StatusLine, EveryTextOfOursShowsWhole) {
  CMACDlg dialog{DialogServices{}};  // never started, so it asks no service
  auto* status = qobject_cast<QLabel*>(dialog.Control(kStatusTextId));
  ASSERT_NE(status, nullptr);
  constexpr int kMostAddresses = 65536;
  const std::string texts[] = {
      kUnprivilegedNotice,
      ui_common::kHelperUnsafeText,
      StaticArpStatusText({.made = 0, .failed = kMostAddresses, .notPermitted = true, .otherFailure = true}),
      ElapsedText(59999, false, kMostAddresses),
      ElapsedText(59999, true, kMostAddresses),
      ElapsedText((99 * 3600 + 59 * 60 + 59) * 1000u, true, kMostAddresses),
  };
  for (const std::string& text : texts) EXPECT_TRUE(test_support::ShowsWhole(status, QString::fromStdString(text)));
}

}  // namespace
