// The main dialog's edges: the about box, the phone-lookup dialog, the chat
// group's page and the new-version check's thread.
#include <QString>

#include "scanner_dialog/about_dialog.h"
#include "scanner_dialog/app_settings.h"
#include "scanner_dialog/banner_check.h"
#include "scanner_dialog/desktop_opener.h"
#include "scanner_dialog/dialog_workers.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/phone_lookup_dialog.h"

namespace scanner_dialog {

void CMACDlg::OnAboutButton() {
  CAboutDlg about;
  about.exec();
}

void CMACDlg::OnJoinGroup() { OpenWithoutResult(app_settings::groupInviteAddress); }

void CMACDlg::OnPhoneLookup() {
  CDWX phoneLookup;
  phoneLookup.exec();
}

void CMACDlg::StartBannerThread() {
  BannerCollaborators with;
  with.check = services_.checkBanner;
  // The box is the dialog's, shown by the UI thread; the banner thread waits
  // for the answer.
  with.askYesNo = [port = &workers_->port](const std::string& text) {
    // The note's lines end in CR LF; a Qt box breaks lines at LF alone.
    const std::string shown = QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString();
    return port->ShowMessageBox(shown, BoxIcon::kWarning, BoxButtons::kYesNo) == BoxAnswer::kYes;
  };
  with.open = OpenWithoutResult;
  workers_->banner = std::make_unique<BannerWorker>(std::move(with), services_.bannerWait);
}

}  // namespace scanner_dialog
