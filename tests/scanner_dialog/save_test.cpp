// Save: the question for a list of local rows only, the format dialog, the
// file dialog's name and filters, the 256-row cut, and reports that cannot
// be written.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "scanner_dialog/report_layout.h"
#include "scanner_dialog/setting_dialog.h"
#include "tests/scanner_dialog/main_dialog_fixture.h"

namespace {

const FakeLocalAddress kLan1{"198.18.1.10", "00-1B-21-01-00-0A", "255.255.255.0"};
const QString kNoResults = QStringLiteral("没有扫描结果，是否继续？");

class SaveTest : public MainDialogFixture {
 protected:
  void SetUp() override {
    MainDialogFixture::SetUp();
    saved = CMACDlg::SaveDialogHooks();
    CMACDlg::SaveDialogHooks().runSetting = [this](Setting& setting) {
      ++settingRuns;
      if (onSetting) onSetting(setting);
    };
    CMACDlg::SaveDialogHooks().chooseSavePath = [this](QWidget*, const QString& name, const QStringList& filters) {
      offeredNames.append(name);
      offeredFilters = filters;
      return target;
    };
    ASSERT_TRUE(dir.isValid());
    target = dir.filePath(QStringLiteral("report"));
  }
  void TearDown() override {
    CMACDlg::SaveDialogHooks() = saved;
    MainDialogFixture::TearDown();
  }

  void AppendResults(int count) {
    for (int i = 1; i <= count; ++i) {
      dialog->resultList->AppendRow({QStringLiteral("%1.").arg(i), QStringLiteral("198.18.%1.%2").arg(i / 200).arg(i % 200),
                                     QStringLiteral("00-25-9E-01-00-20"), QStringLiteral("host%1").arg(i),
                                     QStringLiteral("Huawei/中国")});
    }
  }

  QByteArray Written() const {
    QFile file(target);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QString target;
  int settingRuns = 0;
  std::function<void(Setting&)> onSetting;
  QStringList offeredNames;
  QStringList offeredFilters;

 private:
  CMACDlg::SaveDialogs saved;
};

TEST_F(SaveTest, LocalRowsOnlyAskFirstAndNoWritesNothing) {
  StartDialog({kLan1});
  boxes.answers = {BoxAnswer::No};
  Click(1017);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kNoResults);
  EXPECT_EQ(boxes.boxes[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Warning);
  EXPECT_EQ(settingRuns, 0);
  EXPECT_TRUE(offeredNames.isEmpty());
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(SaveTest, YesShowsTheFormatDialogWhoseClickCountsEvenOnCancel) {
  StartDialog({kLan1});
  boxes.answers = {BoxAnswer::Yes};
  onSetting = [](Setting& setting) {
    setting.show();
    QTest::mouseClick(setting.findChild<QRadioButton*>(QStringLiteral("1042")), Qt::LeftButton);
    QTest::mouseClick(setting.findChild<QWidget*>(QStringLiteral("1053")), Qt::LeftButton);  // 取消
    EXPECT_EQ(setting.result(), QDialog::Accepted);
  };
  Click(1017);
  EXPECT_EQ(settingRuns, 1);
  ASSERT_EQ(offeredNames.size(), 1);
  EXPECT_EQ(offeredFilters, (QStringList{"MAC(*.xls)", "All Files (*)"}));
  const QRegularExpressionMatch name = QRegularExpression(
      QStringLiteral("^MAC_(\\d{4})-(\\d\\d)-(\\d\\d)_(\\d\\d)\\.(\\d\\d)\\.(\\d\\d)\\.xls$")).match(offeredNames[0]);
  ASSERT_TRUE(name.hasMatch()) << offeredNames[0].toStdString();
  const QString report = QString::fromUtf8(Written());
  // The file name and the time line come from one reading of the clock.
  EXPECT_TRUE(report.contains(QStringLiteral("保存时间:%1-%2-%3 %4:%5:%6\r\n")
                                  .arg(name.captured(1), name.captured(2), name.captured(3), name.captured(4),
                                       name.captured(5), name.captured(6))));
  EXPECT_TRUE(report.contains(QStringLiteral(">198.18.1.10</font></td>")));
  EXPECT_EQ(report.count(QStringLiteral("<tr>")), 2);  // titles and the local row
}

TEST_F(SaveTest, WithResultsTheLastFormatIsUsedWithoutQuestions) {
  StartDialog({kLan1});
  AppendResults(3);
  Click(1017);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(settingRuns, 0);
  ASSERT_EQ(offeredNames.size(), 1);
  EXPECT_TRUE(offeredNames[0].endsWith(QStringLiteral(".html")));
  EXPECT_TRUE(Written().startsWith("<HTML>\r\n<HEAD>\r\n"));
  saveFormat = SaveAsTxt;
  Click(1017);
  EXPECT_TRUE(offeredNames[1].endsWith(QStringLiteral(".txt")));
  EXPECT_TRUE(Written().startsWith("Lantrova扫描结果:\r\n"));
}

TEST_F(SaveTest, AtMost256RowsInTheOrderShown) {
  StartDialog({kLan1});
  AppendResults(300);
  dialog->resultList->SortByColumn(3, false);  // host names, descending
  saveFormat = SaveAsTxt;
  Click(1017);
  const QList<QByteArray> lines = Written().split('\n');
  // Title, time, column titles, 256 rows, foot.
  ASSERT_EQ(lines.size(), 3 + 256 + 1);
  EXPECT_TRUE(lines[3].startsWith("本机  198.18.1.10"));
  const QString firstResult = dialog->resultList->CellText(1, 3);
  EXPECT_TRUE(QString::fromUtf8(lines[4]).contains(firstResult + QLatin1Char(' ')));
  const QString lastSaved = dialog->resultList->CellText(255, 3);
  EXPECT_TRUE(QString::fromUtf8(lines[258]).contains(lastSaved + QLatin1Char(' ')));
}

TEST_F(SaveTest, CancelledFileDialogWritesNothing) {
  StartDialog({kLan1});
  AppendResults(1);
  target.clear();
  Click(1017);
  EXPECT_EQ(offeredNames.size(), 1);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveTest, ATargetThatCannotBeMadeIsReported) {
  StartDialog({kLan1});
  AppendResults(1);
  target = dir.filePath(QStringLiteral("no-such-directory/report.html"));
  Click(1017);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains(QDir::toNativeSeparators(target)));
  EXPECT_GT(boxes.boxes[0].text.size(), QDir::toNativeSeparators(target).size() + 10);  // and a reason
  EXPECT_FALSE(QFile::exists(target));
}

// The file-size limit makes the write fail for root too (permission bits
// would not stop root).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }

 private:
  rlimit previous{};
  void (*previousHandler)(int) = nullptr;
};

TEST_F(SaveTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  StartDialog({kLan1});
  AppendResults(20);
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old report");
  }
  {
    FileSizeLimit limit(64);
    Click(1017);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains(QDir::toNativeSeparators(target)));
  EXPECT_EQ(Written(), QByteArray("the old report"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report")});  // no temporary left
  // Without the limit the same save replaces the file.
  boxes.boxes.clear();
  Click(1017);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(Written().startsWith("<HTML>"));
}

TEST(SettingDialog, ARadioClickTakesEffectAtOnceAndStays) {
  saveFormat = SaveAsHtml;
  Setting setting;
  setting.show();
  auto radio = [&](const char* id) { return setting.findChild<QRadioButton*>(QString::fromLatin1(id)); };
  EXPECT_TRUE(radio("1041")->isChecked());  // opens on the format in force
  QTest::mouseClick(radio("1043"), Qt::LeftButton);
  EXPECT_EQ(saveFormat, SaveAsTxt);
  QTest::mouseClick(radio("1042"), Qt::LeftButton);
  EXPECT_EQ(saveFormat, SaveAsExcel);
  QTest::keyClick(&setting, Qt::Key_Escape);
  EXPECT_EQ(setting.result(), QDialog::Rejected);
  EXPECT_EQ(saveFormat, SaveAsExcel);
  Setting again;
  EXPECT_TRUE(again.findChild<QRadioButton*>(QStringLiteral("1042"))->isChecked());
  saveFormat = SaveAsHtml;
}

TEST(SettingDialog, EveryEndingButEscapeIsOk) {
  struct Row {
    const char* name;
    std::function<void(Setting&)> end;
    int result;
  };
  const Row rows[] = {
      {"Confirm", [](Setting& s) { QTest::mouseClick(s.findChild<QWidget*>(QStringLiteral("1052")), Qt::LeftButton); },
       QDialog::Accepted},
      {"Dismiss", [](Setting& s) { QTest::mouseClick(s.findChild<QWidget*>(QStringLiteral("1053")), Qt::LeftButton); },
       QDialog::Accepted},
      {"Enter", [](Setting& s) { QTest::keyClick(&s, Qt::Key_Return); }, QDialog::Accepted},
      {"Escape", [](Setting& s) { QTest::keyClick(&s, Qt::Key_Escape); }, QDialog::Rejected},
  };
  for (const Row& row : rows) {
    Setting setting;
    setting.show();
    setting.setResult(-1);
    row.end(setting);
    EXPECT_EQ(setting.result(), row.result) << row.name;
    EXPECT_FALSE(setting.isVisible()) << row.name;
  }
}

}  // namespace
