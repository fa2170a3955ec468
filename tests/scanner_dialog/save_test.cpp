// Save: the question for a list of local rows only (and at its edges), the
// format dialog, the file dialog's name and filters (also the real dialog,
// driven), the 256-row cut, and reports that cannot be written.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <ostream>
#include <vector>

#include "scanner_dialog/report_layout.h"
#include "scanner_dialog/setting_dialog.h"
#include "tests/scanner_dialog/main_dialog_fixture.h"

using namespace scanner_dialog;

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
  CMACDlg::SaveDialogs saved;  // the program's own dialogs
};

TEST_F(SaveTest, LocalRowsOnlyAskFirstAndNoWritesNothing) {
  StartDialog({kLan1});
  boxes.answers = {BoxAnswer::kNo};
  Click(kSaveButtonId);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kNoResults);
  EXPECT_EQ(boxes.boxes[0].buttons, BoxButtons::kYesNo);
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(settingRuns, 0);
  EXPECT_TRUE(offeredNames.isEmpty());
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(SaveTest, YesShowsTheFormatDialogWhoseClickCountsEvenOnCancel) {
  StartDialog({kLan1});
  boxes.answers = {BoxAnswer::kYes};
  onSetting = [](Setting& setting) {
    setting.show();
    QTest::mouseClick(setting.findChild<QRadioButton*>(QStringLiteral("1042")), Qt::LeftButton);
    QTest::mouseClick(setting.findChild<QWidget*>(QStringLiteral("1053")), Qt::LeftButton);  // 取消
    EXPECT_EQ(setting.result(), QDialog::Accepted);
  };
  Click(kSaveButtonId);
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

// The question depends on the row count equalling the number of local
// addresses, nothing else: a local address whose ARP query failed has no
// row, so a list can hold fewer rows (no question) or as many with a result
// among them (the question).
struct QuestionCase {
  const char* name;
  bool secondAddressAnswersArp;
  int results;
  bool asked;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class SaveQuestionTest : public SaveTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SaveQuestionTest, AskedWhenTheRowsNumberTheLocalAddresses) {
  const QuestionCase& c = GetParam();
  StartDialog({kLan1, {"198.18.2.10", c.secondAddressAnswersArp ? "00-E0-4C-02-00-0A" : nullptr, "255.255.255.0"}});
  AppendResults(c.results);
  boxes.boxes.clear();  // the warning of a failed local ARP query
  boxes.answers = {BoxAnswer::kNo};
  Click(kSaveButtonId);
  EXPECT_EQ(boxes.Texts().count(kNoResults), c.asked ? 1 : 0);
  EXPECT_EQ(QFile::exists(target), !c.asked) << "No writes nothing; without the question the report is saved";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SaveQuestionTest,
    ::testing::Values(QuestionCase{"LocalRowsOnly", true, 0, true},
                      QuestionCase{"FewerRowsThanAddresses", false, 0, false},
                      QuestionCase{"AsManyRowsWithAResult", false, 1, true},
                      QuestionCase{"OneResultMore", true, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Acts for the user on the modal windows that open: each step once, in
// order, on the first modal window of its kind that is not the one the step
// before acted on. A timer, so that it acts inside the windows' own loops.
class ModalUser {
 public:
  struct Step {
    const char* kind;  // class name of the modal window
    std::function<void(QWidget*)> act;
  };
  explicit ModalUser(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (done() || modal == nullptr || modal == last_ || !modal->inherits(steps_[next_].kind)) return;
      last_ = modal;
      // Outside the timer's own slot: an act may open a window whose loop
      // needs this timer to fire again.
      QMetaObject::invokeMethod(&timer_, [act = steps_[next_++].act, modal] { act(modal); }, Qt::QueuedConnection);
    });
    timer_.start();
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  QPointer<QWidget> last_;
  QTimer timer_;
};

// The program's own save dialog, driven as a user does: it offers the
// format's name and filters, a typed name without a suffix gets the
// default one, and an existing file is replaced only after the question.
TEST_F(SaveTest, TheRealSaveDialogOffersNameFiltersAndAsksBeforeReplacing) {
  StartDialog({kLan1});
  AppendResults(1);
  CMACDlg::SaveDialogHooks().chooseSavePath = saved.chooseSavePath;
  const QString typed = dir.filePath(QStringLiteral("report"));
  const QString expectedPath = typed + QStringLiteral(".Lantrova");
  auto typeName = [&](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  QString offeredName;
  QStringList filters;
  QString suffix;
  {
    ModalUser user({{"QFileDialog", [&](QWidget* modal) {
                       auto* files = static_cast<QFileDialog*>(modal);
                       offeredName = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                       filters = files->nameFilters();
                       suffix = files->defaultSuffix();
                       typeName(modal);
                     }}});
    Click(kSaveButtonId);
    EXPECT_TRUE(user.done());
  }
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^MAC_\\d{4}-\\d\\d-\\d\\d_\\d\\d\\.\\d\\d\\.\\d\\d\\.html$"))
                  .match(offeredName)
                  .hasMatch())
      << offeredName.toStdString();
  EXPECT_EQ(filters, (QStringList{"MAC(*.html)", "All Files (*)"}));
  EXPECT_EQ(suffix, QStringLiteral("Lantrova"));
  const QByteArray first = [&] {
    QFile file(expectedPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  EXPECT_TRUE(first.startsWith("<HTML>")) << "saved under the typed name and the default suffix";

  // The same name again, as text: No keeps the file and the dialog open,
  // which is then cancelled; Yes replaces the file.
  saveFormat = kSaveAsTxt;
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "keep");
    std::vector<ModalUser::Step> steps = {
        {"QFileDialog", typeName},
        {"QMessageBox", [&](QWidget* modal) {
           auto* question = static_cast<QMessageBox*>(modal);
           ASSERT_NE(question->button(QMessageBox::Yes), nullptr);
           question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
         }}};
    if (!replace) steps.push_back({"QFileDialog", [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }});
    ModalUser user(std::move(steps));
    Click(kSaveButtonId);
    EXPECT_TRUE(user.done());
    QFile file(expectedPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    EXPECT_EQ(now.startsWith("Lantrova扫描结果:"), replace);
    if (!replace) {
      EXPECT_EQ(now, first);
    }
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.Lantrova")});
}

TEST_F(SaveTest, WithResultsTheLastFormatIsUsedWithoutQuestions) {
  StartDialog({kLan1});
  AppendResults(3);
  Click(kSaveButtonId);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(settingRuns, 0);
  ASSERT_EQ(offeredNames.size(), 1);
  EXPECT_TRUE(offeredNames[0].endsWith(QStringLiteral(".html")));
  EXPECT_TRUE(Written().startsWith("<HTML>\r\n<HEAD>\r\n"));
  saveFormat = kSaveAsTxt;
  Click(kSaveButtonId);
  EXPECT_TRUE(offeredNames[1].endsWith(QStringLiteral(".txt")));
  EXPECT_TRUE(Written().startsWith("Lantrova扫描结果:\r\n"));
}

TEST_F(SaveTest, AtMost256RowsInTheOrderShown) {
  StartDialog({kLan1});
  AppendResults(300);
  dialog->resultList->SortByColumn(3, false);  // host names, descending
  saveFormat = kSaveAsTxt;
  Click(kSaveButtonId);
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
  Click(kSaveButtonId);
  EXPECT_EQ(offeredNames.size(), 1);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveTest, ATargetThatCannotBeMadeIsReported) {
  StartDialog({kLan1});
  AppendResults(1);
  target = dir.filePath(QStringLiteral("no-such-directory/report.html"));
  Click(kSaveButtonId);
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
    Click(kSaveButtonId);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text.contains(QDir::toNativeSeparators(target)));
  EXPECT_EQ(Written(), QByteArray("the old report"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report")});  // no temporary left
  // Without the limit the same save replaces the file.
  boxes.boxes.clear();
  Click(kSaveButtonId);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(Written().startsWith("<HTML>"));
}

TEST(SettingDialog, ARadioClickTakesEffectAtOnceAndStays) {
  saveFormat = kSaveAsHtml;
  Setting setting;
  setting.show();
  auto radio = [&](const char* id) { return setting.findChild<QRadioButton*>(QString::fromLatin1(id)); };
  EXPECT_TRUE(radio("1041")->isChecked());  // opens on the format in force
  QTest::mouseClick(radio("1043"), Qt::LeftButton);
  EXPECT_EQ(saveFormat, kSaveAsTxt);
  QTest::mouseClick(radio("1042"), Qt::LeftButton);
  EXPECT_EQ(saveFormat, kSaveAsExcel);
  QTest::keyClick(&setting, Qt::Key_Escape);
  EXPECT_EQ(setting.result(), QDialog::Rejected);
  EXPECT_EQ(saveFormat, kSaveAsExcel);
  Setting again;
  EXPECT_TRUE(again.findChild<QRadioButton*>(QStringLiteral("1042"))->isChecked());
  saveFormat = kSaveAsHtml;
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
