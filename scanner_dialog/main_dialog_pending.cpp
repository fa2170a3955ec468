// Handlers of the message map whose features come with later work: the
// result filter and Clear, and the static ARP list. Each does nothing until then.
#include "scanner_dialog/main_dialog.h"

void CMACDlg::OnClear() {}

void CMACDlg::OnFilterUpdate() {}

void CMACDlg::OnMakeStaticArp() {}
