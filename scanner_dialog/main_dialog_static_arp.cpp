// The static ARP list button: the dialog's side of the static ARP run.
#include <QObject>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/static_arp_list.h"
#include "scanner_dialog/dialog_scan_port.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/message_box.h"

using namespace host_discovery;

namespace {

// The run of one dialog and its way to the dialog, kept as a child of the
// dialog. The dialog must not be destroyed while a run waits for it (the
// process ends through OnExitApp instead).
class StaticArpWiring : public QObject {
 public:
  explicit StaticArpWiring(CMACDlg* dialog)
      : QObject(dialog), port(dialog), list({&port, &SystemNeighbourTable(), &localInterfaces}) {
    setObjectName(QString::fromLatin1(kName));
  }

  static constexpr const char* kName = "staticArpList";
  DialogScanPort port;
  StaticArpList list;
};

StaticArpWiring& WiringOf(CMACDlg* dialog) {
  auto* wiring = static_cast<StaticArpWiring*>(
      dialog->findChild<QObject*>(QString::fromLatin1(StaticArpWiring::kName), Qt::FindDirectChildrenOnly));
  return wiring != nullptr ? *wiring : *new StaticArpWiring(dialog);
}

}  // namespace

void CMACDlg::OnMakeStaticArp() {
  UpdateData(true);
  if (resultList->RowCount() == LocalRowCount()) {
    ShowMessageBox(this, QString::fromUtf8(kOnlyLocalRowsText), BoxIcon::Warning);
    return;
  }
  WiringOf(this).list.Start();
}
