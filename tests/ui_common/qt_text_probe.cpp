// Preloaded into a real program by the tests: once the program's event loop
// runs, prints the texts of Qt's standard dialogs as the program would show
// them, then ends the process.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

void PrintDialogTexts() {
  // After main() has set the program up, at the first turn of its loop.
  QTimer::singleShot(0, [] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    std::printf("yes=%s\nno=%s\n", qPrintable(box.button(QMessageBox::Yes)->text()),
                qPrintable(box.button(QMessageBox::No)->text()));
    std::fflush(stdout);
    std::_Exit(0);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(PrintDialogTexts)
