// Handlers of the message map whose features come with later work: the
// result filter and Clear, the static ARP list, the about, phone-lookup and
// group dialogs, and the new-version check. Each does nothing until then.
#include "scanner_dialog/main_dialog.h"

void CMACDlg::OnAboutButton() {}

void CMACDlg::OnJoinGroup() {}

void CMACDlg::OnPhoneLookup() {}

void CMACDlg::StartBannerThread() {}
