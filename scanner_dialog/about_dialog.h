#pragma once
#include <QDialog>
#include <QString>

namespace scanner_dialog {

class CHyperLink;

// The about box: the program's icon and name, a line of our own, and the
// mail link for error reports (control 1026), bound to the process-wide
// aboutLink so that a link opened once shows visited in the next box too.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // Sets aboutLink's target to the mail link, on every construction.
  explicit CAboutDlg(QWidget* parent = nullptr);

  // "mailto:" errorReportAddress with the report's subject and body.
  static QString MailLink();

  CHyperLink* link() const { return link_; }

 private:
  void DoDataExchange();

  CHyperLink* link_ = nullptr;
};

}  // namespace scanner_dialog
