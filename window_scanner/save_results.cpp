// Saving the grid as text: one line per result row, written to a temporary
// file that replaces the chosen one only when every byte is written.
#include <QFileDialog>
#include <QLabel>
#include <QTableWidget>

#include "ui_common/whole_file.h"
#include "window_scanner/scan_window.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner {

namespace {

// A cell a probe has not filled yet reads as empty text.
QString CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item != nullptr ? item->text() : QString();
}

}  // namespace

void ScanWindow::SaveResults() {
  fileDialog_->setAcceptMode(QFileDialog::AcceptSave);
  fileDialog_->setFileMode(QFileDialog::AnyFile);
  fileDialog_->setNameFilter(QStringLiteral("文本文件 (*.txt)"));
  fileDialog_->setDefaultSuffix(QStringLiteral("txt"));
  fileDialog_->selectFile(DefaultSaveName(CurrentTime()));
  if (fileDialog_->exec() != QDialog::Accepted) return;
  const QStringList chosen = fileDialog_->selectedFiles();
  if (chosen.isEmpty()) return;
  // The program shows no message boxes; the status line tells of a failed
  // save, and a save that succeeds puts the scan's text back.
  statusLabel_->setText(WriteResults(chosen.first()) ? scanStatus_ : SaveFailedText(chosen.first()));
}

bool ScanWindow::WriteResults(const QString& path) const {
  QByteArray bytes;
  const int rows = grid_->rowCount();  // rows appended after this are not saved
  for (int row = 1; row < rows; ++row) {
    const QString line = SaveLine(CellText(grid_, row, kIpColumn), CellText(grid_, row, kMacColumn),
                                  CellText(grid_, row, kHostNameColumn),
                                  CellText(grid_, row, kMakerColumn));
    bytes += (line + QStringLiteral("\r\n")).toUtf8();
  }
  return ui_common::WriteFileWhole(path, bytes);
}

}  // namespace window_scanner
