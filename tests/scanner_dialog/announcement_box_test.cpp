// The new-version announcement in the real message box, as the dialog shows
// it, under the offscreen platform: whatever the note, the box stays on the
// screen and Yes and No can be clicked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "scanner_dialog/banner_check.h"
#include "tests/platform/row_printing.h"
#include "tests/scanner_dialog/dialog_test_env.h"

using namespace scanner_dialog;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

const QString kHead = QStringLiteral("软件有新版本了！\n新版本更新内容：\n");
const QString kQuestion = QStringLiteral("\n是否下载最新版本，“是”会跳转到下载页面，“否”后续会有提示更新");
const QString kCutMark = QStringLiteral("……（内容过长，未全部显示）");

// Lines of about 30 bytes: 400 of them make a note of 12 KB.
std::string ShortLines(int count) {
  std::string note;
  for (int i = 0; i < count; ++i) note += "\r\n第" + std::to_string(i) + "项：修复了一个问题";
  return note;
}

std::string Repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

std::string Text(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
         std::to_string(r.y());
}

// The announcement as the dialog hands it to the box: lines end in LF.
QString AnnouncementText(const std::string& note) {
  return QString::fromStdString(UpdateQuestionText(note)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// What the box showed, read while it was up.
struct SeenBox {
  QRect frame;
  QRect available;
  QRect yes;
  QRect no;
  bool buttonsVisible = false;
  QString text;
};

class AnnouncementBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    previous = SetMessageBoxHandler({});
    // The dialog near the screen's lower right corner: a box centred on it
    // would hang over the edges.
    owner = std::make_unique<QWidget>();
    owner->resize(300, 200);
    const QRect available = owner->screen()->availableGeometry();
    owner->move(available.right() - 320, available.bottom() - 220);
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
  }
  void TearDown() override {
    owner.reset();
    SetMessageBoxHandler(previous);
  }

  // Shows the announcement as the dialog does, reads the box once it is up
  // and clicks `answer` with the mouse.
  BoxAnswer ShowAndClick(const QString& text, QMessageBox::StandardButton answer) {
    std::function<void()> read = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) {
        QTimer::singleShot(10, read);
        return;
      }
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      QAbstractButton* no = box->button(QMessageBox::No);
      seen.frame = box->frameGeometry();
      seen.available = box->screen()->availableGeometry();
      seen.yes = QRect(yes->mapToGlobal(QPoint(0, 0)), yes->size());
      seen.no = QRect(no->mapToGlobal(QPoint(0, 0)), no->size());
      seen.buttonsVisible = yes->isVisible() && no->isVisible();
      seen.text = box->text();
      QTest::mouseClick(box->button(answer), Qt::LeftButton);
    };
    QTimer::singleShot(0, read);
    return ShowMessageBox(owner.get(), text, BoxIcon::kWarning, BoxButtons::kYesNo);
  }

  MessageBoxHandler previous;
  std::unique_ptr<QWidget> owner;
  SeenBox seen;
};

struct NoteCase {
  const char* name;
  std::string note;
  bool cut;
};

class AnnouncementNoteTest : public AnnouncementBoxTest, public testing::WithParamInterface<NoteCase> {};

TEST_P(AnnouncementNoteTest, StaysOnTheScreenWithYesAndNoWithinReach) {
  const QString text = AnnouncementText(GetParam().note);
  EXPECT_EQ(ShowAndClick(text, QMessageBox::Yes), BoxAnswer::kYes);
  EXPECT_TRUE(seen.available.contains(seen.frame)) << "box " << Text(seen.frame) << ", screen " << Text(seen.available);
  EXPECT_TRUE(seen.buttonsVisible);
  EXPECT_TRUE(seen.available.contains(seen.yes)) << "Yes " << Text(seen.yes);
  EXPECT_TRUE(seen.available.contains(seen.no)) << "No " << Text(seen.no);

  if (!GetParam().cut) {
    EXPECT_EQ(seen.text, text);
    return;
  }
  // The note's beginning, a mark that it was cut, and the question.
  const qsizetype mark = seen.text.indexOf(u'\n' + kCutMark + kQuestion);
  ASSERT_GT(mark, kHead.size()) << seen.text.right(120).toStdString();
  EXPECT_TRUE(seen.text.endsWith(kCutMark + kQuestion));
  EXPECT_TRUE(text.startsWith(seen.text.left(mark))) << seen.text.left(120).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Notes, AnnouncementNoteTest,
    testing::Values(NoteCase{"AShortNoteIsShownWhole", ShortLines(3), false},
                    NoteCase{"FourHundredShortLines", ShortLines(400), true},
                    NoteCase{"OneLineOf20000Characters", Repeated("新", 20000), true},
                    NoteCase{"OneWordOf20000Letters", std::string(20000, 'a'), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnnouncementBoxTest, NoIsWithinReachToo) {
  EXPECT_EQ(ShowAndClick(AnnouncementText(ShortLines(400)), QMessageBox::No), BoxAnswer::kNo);
  EXPECT_TRUE(seen.available.contains(seen.no)) << "No " << Text(seen.no);
}

}  // namespace
