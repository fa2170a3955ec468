// Saving the grid: the save dialog, the saved lines, and what the status line
// tells when a save fails (a path that cannot be written, a full disk).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "full_disk.h"
#include "scan_window_fixture.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner::test {
namespace {

// What a label shows: its text as plain text, or what its markup renders.
QString ShownText(QLabel* label) {
  return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
}

class SaveTest : public ScanWindowTest {
 protected:
  void ScanSmallLan() {
    FillSmallLan();
    Open(SmallLanAdapter);
    SetRange("10", "0", "0", "1", "6");
    ASSERT_TRUE(ScanAndWait());
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }
  QByteArray ExpectedFile() const {
    QByteArray expected;
    for (int row = 1; row < Grid()->rowCount(); ++row) {
      const QString ip = Cell(row, 1);
      if (ip == "10.0.0.1") expected += "10.0.0.1\t | F4-F2-6D-00-00-01 | \t\t\t | TP-LINK TECHNOLOGIES CO.,LTD.\r\n";
      if (ip == "10.0.0.2") expected += "10.0.0.2\t | 00-1B-21-00-00-02 | \t\t\t | Intel Corporate\r\n";
      if (ip == "10.0.0.3") expected += "10.0.0.3\t | 00-1B-21-00-00-03 | pc3.lab.example\t | Intel Corporate\r\n";
      if (ip == "10.0.0.4") expected += "10.0.0.4\t | 00-25-9E-00-00-04 | \t\t\t | HUAWEI TECHNOLOGIES CO.,LTD\r\n";
      if (ip == "10.0.0.5") expected += "10.0.0.5\t |  | \t\t\t | \r\n";
    }
    return expected;
  }
  // Answers the save dialog once it is up: with a path, or cancels. The
  // question whether to replace an existing file is answered Yes.
  static void AnswerDialog(const QString& path, QString* offeredName, QString* filter) {
    QTimer::singleShot(50, [=] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return AnswerDialog(path, offeredName, filter);
      *offeredName = dialog->selectedFiles().value(0);
      *filter = dialog->nameFilters().join("|");
      if (path.isEmpty()) {
        dialog->reject();
        return;
      }
      // Types the name into the dialog, as a user would.
      dialog->setDirectory(QFileInfo(path).absolutePath());
      auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (nameEdit != nullptr) nameEdit->setText(QFileInfo(path).fileName());
      AnswerReplaceQuestion();
      static_cast<QDialog*>(dialog)->accept();
    });
  }
  static void AnswerReplaceQuestion() {
    QTimer::singleShot(50, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box != nullptr) box->button(QMessageBox::Yes)->click();
    });
  }
  // Saves through the save button and its dialog.
  void Save(const QString& path) {
    QString offered, filter;
    AnswerDialog(path, &offered, &filter);
    QTest::mouseClick(Button(3), Qt::LeftButton);
  }
  // A path that cannot be written, even as root: below a regular file.
  QString Unwritable(const QString& name) {
    QFile plain(dir.filePath("plain"));
    if (!plain.exists() && plain.open(QIODevice::WriteOnly)) plain.close();
    return dir.filePath("plain/" + name);
  }
  QTemporaryDir dir;
};


TEST_F(SaveTest, WritesOneLinePerRowInGridOrder) {
  ScanSmallLan();
  const QString path = dir.filePath("scan.txt");
  QString offered, filter;
  AnswerDialog(path, &offered, &filter);
  QTest::mouseClick(Button(3), Qt::LeftButton);
  EXPECT_EQ(Read(path), ExpectedFile());
  EXPECT_EQ(ExpectedFile().count("\r\n"), 5);
  EXPECT_TRUE(QFileInfo(offered).fileName().startsWith("IP_MAC_")) << offered.toStdString();
  EXPECT_EQ(filter, U("文本文件 (*.txt)"));
}

TEST_F(SaveTest, CancelWritesNothing) {
  ScanSmallLan();
  QString offered, filter;
  AnswerDialog(QString(), &offered, &filter);
  QTest::mouseClick(Button(3), Qt::LeftButton);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(Status()->text().contains(U(kSaveFailedText)));
}

// The status line holds one clear text at a time: a failed save's, or the
// last scan's. The path is shown as it is, never read as markup.
TEST_F(SaveTest, StatusLineTellsOfTheLastSaveOrScanAlone) {
  ScanSmallLan();
  const QString scanText = Status()->text();
  const QString impossible = Unwritable("<b>bold.txt");
  Save(impossible);
  EXPECT_EQ(Status()->text(), SaveFailedText(impossible));
  EXPECT_EQ(ShownText(Status()), SaveFailedText(impossible));
  // A save that succeeds puts the scan's text back.
  Save(dir.filePath("good.txt"));
  EXPECT_EQ(Status()->text(), scanText);
  // A scan that ends after a failed save shows its own text alone.
  Save(impossible);
  ASSERT_TRUE(ScanAndWait());
  const QString status = Status()->text();
  EXPECT_TRUE(status.startsWith(U(kScanStartText) + U("共用时 "))) << status.toStdString();
  EXPECT_FALSE(status.contains(U(kSaveFailedText))) << status.toStdString();
  EXPECT_EQ(status.count(U("共用时")), 1);
}

// A name typed without a suffix gets ".txt".
TEST_F(SaveTest, NameWithoutSuffixGetsTxt) {
  ScanSmallLan();
  Save(dir.filePath("scan"));
  EXPECT_EQ(Read(dir.filePath("scan.txt")), ExpectedFile());
  EXPECT_FALSE(QFile::exists(dir.filePath("scan")));
}

// A save onto a full disk keeps the old file whole and says it failed.
TEST_F(SaveTest, FullDiskKeepsTheOldFileAndSaysTheSaveFailed) {
  if (!FullDisk::CanMount()) GTEST_SKIP() << "needs root";
  ScanSmallLan();
  const QString mountPoint = dir.filePath("disk");
  ASSERT_TRUE(QDir().mkdir(mountPoint));
  FullDisk disk;
  ASSERT_EQ(disk.Mount(mountPoint), "");
  const QString path = mountPoint + "/scan.txt";
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content\r\n");
  old.close();
  ASSERT_TRUE(disk.Fill());
  Save(path);
  EXPECT_EQ(Read(path), QByteArray("old content\r\n"));
  EXPECT_EQ(Status()->text(), SaveFailedText(path));
  // No temporary file is left behind either.
  EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "scan.txt"}));
}

TEST_F(SaveTest, ExistingFileIsReplacedWhole) {
  ScanSmallLan();
  const QString path = dir.filePath("old.txt");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(4096, 'x'));
  old.close();
  ASSERT_TRUE(window->WriteResults(path));
  EXPECT_EQ(Read(path), ExpectedFile());
}

TEST_F(SaveTest, NewScanEmptiesWhatASaveWrites) {
  ScanSmallLan();
  // A scan whose probes have not written yet: the grid holds the header.
  fake_network::Lan().hosts["10.0.0.1"].heldEchoes = true;
  SetRange("10", "0", "0", "1", "1");
  QTest::mouseClick(Button(1), Qt::LeftButton);
  ASSERT_TRUE(Button(3)->isEnabled());
  const QString path = dir.filePath("empty.txt");
  ASSERT_TRUE(window->WriteResults(path));
  EXPECT_EQ(Read(path), QByteArray());
  fake_network::ReleaseEchoes();
  ASSERT_TRUE(WaitUntil([this] { return Button(1)->isEnabled(); }, 10s));
}

}  // namespace
}  // namespace window_scanner::test
