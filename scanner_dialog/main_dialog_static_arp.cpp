// The static ARP list button: the dialog's side of the static ARP run.
#include "scanner_dialog/dialog_workers.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"

using namespace host_discovery;

namespace scanner_dialog {

void CMACDlg::OnMakeStaticArp() {
  UpdateData(true);
  if (resultList->RowCount() == LocalRowCount()) {
    ShowMessageBox(this, QString::fromUtf8(kOnlyLocalRowsText), BoxIcon::kWarning);
    return;
  }
  workers_->staticArp.Start();
}

}  // namespace scanner_dialog
