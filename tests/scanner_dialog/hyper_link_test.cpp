// The link control and the about box under the offscreen platform: colours,
// hover by polling, underline modes, sizing, and opening through a
// recording fake of the desktop; the phone-lookup dialog's text.
#include "scanner_dialog/hyper_link.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "scanner_dialog/about_dialog.h"
#include "scanner_dialog/app_settings.h"
#include "scanner_dialog/phone_lookup_dialog.h"
#include "tests/platform/row_printing.h"
#include "tests/scanner_dialog/dialog_test_env.h"
#include "tests/scanner_dialog/fake_desktop.h"

using namespace scanner_dialog;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

const QColor kLink(0, 0, 255);
// The colours the tests expect the link to paint in: unvisited, visited, and while the mouse is on
// it. Shows compares pixels against them exactly, so each must be the very pen colour the link
// uses.
const QColor kVisited(200, 15, 220);
const QColor kHover(255, 0, 0);
// The target the about box's link must carry. AboutBoxTest compares it whole, and expects it as
// the second argument of each desktop launch.
const std::string kMail = "mailto:bugs@lantrova.example?subject=LantrovaBug&body=Bug detail：%0D%0A";
// The text expected when the about link's second open exits with status 4 and the desktop has no
// text/html handler.
const QString kNoAssociationBox =
    QStringLiteral("Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");

// Whether the label, as painted, shows text in this colour: some pixel of
// a glyph's stem is drawn in the pen's colour itself.
bool Shows(QWidget* widget, const QColor& colour) {
  // grab() renders the widget as it would paint now, so no show or event loop is needed. rgb()
  // drops alpha, and an exact match counts only fully covered pixels, not antialiased glyph edges.
  // A widget with no such pixel gives false.
  const QImage image = widget->grab().toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
  return false;
}

// Each test gets a fresh window, fake desktop and message box recorder. TearDown destroys the
// window, and the links it owns, before the members' destructors restore the real desktop and box
// handler.
class HyperLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // aboutLink is shared state that every CHyperLink here is built on; without the reset, a
    // visited flag or target left by an earlier test would change the colours and targets these
    // tests check.
    aboutLink = HyperLinkState{};
    window = std::make_unique<QWidget>();
    window->resize(400, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Parks the cursor in the window's corner, outside every place the tests give a link, so no
    // link starts out hovered.
    QCursor::setPos(window->mapToGlobal(QPoint(390, 190)));
  }
  void TearDown() override { window.reset(); }

  CHyperLink* MakeLink(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
                       QRect place = QRect(20, 20, 150, 20)) {
    // The link is a child of the window and is deleted with it in TearDown; tests keep only the
    // raw pointer.
    auto* link = new CHyperLink(aboutLink, text, place, align, window.get());
    link->show();
    return link;
  }

  // The mouse comes onto the link and moves on it.
  static void HoverOn(CHyperLink* link) {
    // Both are needed: the move event starts the hover at once, and the cursor position is what
    // the link's hover poll finds later.
    const QPoint inside = link->rect().center();
    QCursor::setPos(link->mapToGlobal(inside));
    QTest::mouseMove(link, inside);
  }
  // Sends no event, so the hover can end only when the link's poll finds the cursor gone.
  void MoveOff() { QCursor::setPos(window->mapToGlobal(QPoint(390, 190))); }
  static bool WaitForHoverEnd(CHyperLink* link) {
    // Returns false after 5000 ms; callers assert on it rather than hang.
    return QTest::qWaitFor([link] { return !link->IsHovering(); }, 5000);
  }

  std::unique_ptr<QWidget> window;
  FakeDesktop desktop;
  MessageBoxRecorder boxes;
};

TEST_F(HyperLinkTest, StartsInTheLinkColourWithAHandCursorAndPlainText) {
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"));
  EXPECT_EQ(link->TextColour(), kLink);
  EXPECT_TRUE(Shows(link, kLink));
  EXPECT_FALSE(link->font().underline());
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link->textFormat(), Qt::PlainText);
  EXPECT_EQ(link->GetLinkTarget(), QStringLiteral("bugs@lantrova.example")) << "an empty target takes the text";
}

TEST_F(HyperLinkTest, AnEmptyTextShowsTheTarget) {
  aboutLink.linkTarget = QStringLiteral("http://www.lantrova.example/");
  CHyperLink* link = MakeLink(QString());
  EXPECT_EQ(link->text(), QStringLiteral("http://www.lantrova.example/"));
}

// Hovering is set by the move event itself, before any poll runs.
TEST_F(HyperLinkTest, HoverTurnsRedAtOnceAndBackWhenThePollFindsTheMouseGone) {
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"));
  HoverOn(link);
  EXPECT_TRUE(link->IsHovering());
  EXPECT_EQ(link->TextColour(), kHover);
  EXPECT_TRUE(link->font().underline());
  EXPECT_TRUE(Shows(link, kHover));
  // A tick while the mouse is still on the link changes nothing.
  QTest::qWait(CHyperLink::kHoverPollMs * 2);
  EXPECT_TRUE(link->IsHovering());

  MoveOff();
  ASSERT_TRUE(WaitForHoverEnd(link));
  EXPECT_EQ(link->TextColour(), kLink);
  EXPECT_FALSE(link->font().underline());
  EXPECT_TRUE(Shows(link, kLink));
}

TEST_F(HyperLinkTest, ASuccessfulClickUnderTheMouseShowsTheVisitedColourAtOnce) {
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"));
  // A launch that exits with status 0 counts as a successful open.
  desktop.results = {FakeDesktop::Exited(0)};
  HoverOn(link);
  ASSERT_EQ(link->TextColour(), kHover);
  QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
  // The mouse is still on the link: the click itself ends the hover.
  EXPECT_FALSE(link->IsHovering());
  EXPECT_EQ(link->TextColour(), kVisited);
  EXPECT_TRUE(Shows(link, kVisited));
  EXPECT_FALSE(Shows(link, kHover));
}

// The underline expected before the hover, during it, and after the poll ends it.
struct UnderlineCase {
  const char* name;
  int mode;
  bool before, during, after;
};

class UnderlineModeTest : public HyperLinkTest, public testing::WithParamInterface<UnderlineCase> {};

TEST_P(UnderlineModeTest, UnderlinesAsTheModeSays) {
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"));
  link->SetUnderlineMode(GetParam().mode);
  EXPECT_EQ(link->font().underline(), GetParam().before);
  HoverOn(link);
  EXPECT_EQ(link->font().underline(), GetParam().during);
  MoveOff();
  ASSERT_TRUE(WaitForHoverEnd(link));
  EXPECT_EQ(link->font().underline(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Modes, UnderlineModeTest,
                         testing::Values(UnderlineCase{"OnHover", HyperLinkState::UnderlineOnHover, false, true, false},
                                         UnderlineCase{"Never", HyperLinkState::UnderlineNever, false, false, false},
                                         UnderlineCase{"Always", HyperLinkState::UnderlineAlways, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each place is either smaller than the text, to force growth, or larger, to force shrinking. The
// centred widths are odd so that halving the spare width rounds.
struct FitCase {
  const char* name;
  Qt::Alignment align;
  QRect place;
};

class FitToTextTest : public HyperLinkTest, public testing::WithParamInterface<FitCase> {};

TEST_P(FitToTextTest, SizesToTheTextKeepingTheAlignedEdge) {
  const QRect place = GetParam().place;
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"), GetParam().align, place);
  QFont underlined = link->font();
  underlined.setUnderline(true);
  // The expected size uses the underlined font whatever the current underline state, so the fitted
  // size must not change between hovering and not.
  const QSize text = QFontMetrics(underlined).size(Qt::TextSingleLine, link->text());
  const QRect fitted = link->geometry();
  EXPECT_EQ(fitted.size(), text);
  if (GetParam().align & Qt::AlignRight) {
    EXPECT_EQ(fitted.right(), place.right());
  } else if (GetParam().align & Qt::AlignHCenter) {
    // Integer division truncates toward zero. With place (200, 31 wide) and a text 100 wide: (31 -
    // 100) / 2 = -34, so left is 166. Hence the 1-pixel tolerance on the centre.
    EXPECT_EQ(fitted.left(), place.left() + (place.width() - text.width()) / 2);
    EXPECT_LE(std::abs(fitted.center().x() - place.center().x()), 1);
  } else {
    EXPECT_EQ(fitted.left(), place.left());
  }
  if (GetParam().align & Qt::AlignVCenter) {
    EXPECT_LE(std::abs(fitted.center().y() - place.center().y()), 1);
  } else {
    EXPECT_EQ(fitted.top(), place.top());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, FitToTextTest,
    testing::Values(FitCase{"LeftGrowsToTheRight", Qt::AlignLeft | Qt::AlignTop, QRect(200, 20, 30, 10)},
                    FitCase{"LeftShrinksFromTheRight", Qt::AlignLeft | Qt::AlignTop, QRect(20, 20, 350, 60)},
                    FitCase{"RightGrowsToTheLeft", Qt::AlignRight | Qt::AlignTop, QRect(200, 20, 30, 10)},
                    FitCase{"RightShrinksFromTheLeft", Qt::AlignRight | Qt::AlignTop, QRect(20, 20, 350, 60)},
                    FitCase{"CentredGrowsOnBothSides", Qt::AlignHCenter | Qt::AlignTop, QRect(200, 20, 31, 10)},
                    FitCase{"CentredShrinksOnBothSides", Qt::AlignHCenter | Qt::AlignVCenter, QRect(20, 20, 351, 61)}),
    [](const auto& info) { return std::string(info.param.name); });

// FitToText is called directly, so only the auto-size flag keeps the geometry.
TEST_F(HyperLinkTest, WithoutAutoSizeThePlaceStays) {
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"));
  link->setGeometry(20, 20, 300, 40);
  link->SetAutoSize(false);
  link->FitToText();
  EXPECT_EQ(link->geometry(), QRect(20, 20, 300, 40));
}

// A mouse event at the link's centre, at the given time, as the platform
// delivers it (QTest spaces its clicks so that none makes a double click).
void SendMouse(CHyperLink* link, QEvent::Type type, quint64 time) {
  // A hand-built event carries the given timestamp, so whether two presses form a double click
  // depends only on these numbers. A release reports no buttons still held.
  const QPointF at = link->rect().center();
  QMouseEvent event(type, at, link->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  event.setTimestamp(time);
  QApplication::sendEvent(link, &event);
}

// The sequence mirrors the platform: the second press at 1100 comes before its double-click event.
// Only the first press opens. The three queued results mean any extra launch would still be
// recorded and counted.
TEST_F(HyperLinkTest, ADoubleClickOpensOnce) {
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"));
  desktop.results = {FakeDesktop::Exited(0), FakeDesktop::Exited(0), FakeDesktop::Exited(0)};
  SendMouse(link, QEvent::MouseButtonPress, 1000);
  SendMouse(link, QEvent::MouseButtonRelease, 1010);
  SendMouse(link, QEvent::MouseButtonPress, 1100);
  SendMouse(link, QEvent::MouseButtonDblClick, 1100);
  SendMouse(link, QEvent::MouseButtonRelease, 1110);
  EXPECT_EQ(desktop.Launched().size(), 1u);
  // A press after the double-click time is a click of its own.
  SendMouse(link, QEvent::MouseButtonPress, 1100 + QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(desktop.Launched().size(), 2u);
}

// Exit status 2 must give the not-found text as a warning owned by the link's window, and must
// leave the link unvisited.
TEST_F(HyperLinkTest, AFailedOpenBeepsOnceAndSaysWhy) {
  CHyperLink* link = MakeLink(QStringLiteral("bugs@lantrova.example"));
  desktop.results = {FakeDesktop::Exited(2)};
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Unable to open hyperlink:\n\nThe specified file was not found."));
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(boxes.boxes[0].owner, window.get());
  EXPECT_FALSE(link->IsVisited());
}

TEST_F(HyperLinkTest, ShowOpenErrorNamesAnUnknownCodeByNumber) {
  // The static can be called with no link. One code falls to the numbered fallback; the other has
  // its own text, whose trailing space is part of the expected string.
  CHyperLink::ShowOpenError(4, window.get());
  CHyperLink::ShowOpenError(26, window.get());
  EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Unable to open hyperlink:\n\nUnknown Error (4) occurred."),
                                        QStringLiteral("Unable to open hyperlink:\n\nA sharing violation occurred. ")}));
}

// The about box, opened twice: the link's visited colour and target live on
// in aboutLink.
class AboutBoxTest : public testing::Test {
 protected:
  // Reset per test only: within a test it must survive closing one about box and opening another.
  void SetUp() override { aboutLink = HyperLinkState{}; }

  // EXPECT, not ASSERT: gtest's ASSERT macros return void and cannot be used in a function that
  // returns a value.
  static std::unique_ptr<CAboutDlg> OpenAbout() {
    auto about = std::make_unique<CAboutDlg>();
    about->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(about.get()));
    return about;
  }

  FakeDesktop desktop;
  MessageBoxRecorder boxes;
};

TEST_F(AboutBoxTest, ShowsTheTemplatesTextsAndTheMailAddressAsLink) {
  auto about = OpenAbout();
  EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 Lantrova"));
  // Controls are found by object name, the control id as a decimal string.
  CHyperLink* link = about->findChild<CHyperLink*>(QStringLiteral("1026"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link, about->link());
  EXPECT_EQ(link->text(), QString::fromUtf8(app_settings::errorReportAddress));
  EXPECT_EQ(link->GetLinkTarget().toStdString(), kMail);
  QStringList texts;
  for (QLabel* label : about->findChildren<QLabel*>()) texts.append(label->text());
  EXPECT_TRUE(texts.contains(QStringLiteral("Lantrova")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8(app_settings::copyrightNoticeText)));
  auto* ok = about->findChild<QPushButton*>(QStringLiteral("1"));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  // Return activates the default button, which accepts and hides the dialog.
  QTest::keyClick(about.get(), Qt::Key_Return);
  EXPECT_EQ(about->result(), QDialog::Accepted);
  EXPECT_FALSE(about->isVisible());
}

TEST_F(AboutBoxTest, VisitedStaysAcrossOpeningsAndAFailedOpenClearsIt) {
  // The first open succeeds and marks the shared state visited. The second exits with status 4 and
  // must clear it.
  desktop.results = {FakeDesktop::Exited(0), FakeDesktop::Exited(4)};
  {
    auto about = OpenAbout();
    QTest::mouseClick(about->link(), Qt::LeftButton);
    EXPECT_TRUE(about->link()->IsVisited());
    EXPECT_TRUE(Shows(about->link(), kVisited));
  }
  auto again = OpenAbout();
  EXPECT_TRUE(again->link()->IsVisited());
  EXPECT_EQ(again->link()->TextColour(), kVisited);
  EXPECT_TRUE(Shows(again->link(), kVisited));

  // The second open fails: no handler for the link and no text/html handler.
  QTest::mouseClick(again->link(), Qt::LeftButton);
  // Each click made exactly one xdg-open launch with the mail target. The failure starts no
  // further program, since htmlHandlerExec is left at nullopt.
  EXPECT_EQ(desktop.Launched(), (std::vector<FakeDesktop::Argv>{{"xdg-open", kMail}, {"xdg-open", kMail}}));
  EXPECT_EQ(boxes.Texts(), QStringList{kNoAssociationBox});
  EXPECT_FALSE(again->link()->IsVisited());
  again->link()->repaint();
  EXPECT_TRUE(Shows(again->link(), kLink));
}

// The phone-lookup dialog's text, exactly as the program shows it; the
// picture button and the frameless window carry no text.
TEST(PhoneLookupDialog, ShowsTheLookupTextOnly) {
  // Never shown: its labels exist from construction, and findChildren works on a hidden widget.
  CDWX lookup;
  QStringList texts;
  for (QLabel* label : lookup.findChildren<QLabel*>()) texts.append(label->text());
  EXPECT_EQ(texts, QStringList{QStringLiteral("手机查MAC随时随地辨真伪！微信关注公众号后输入MAC地址前四字节或者完整的MAC地址。"
                                              "最大查询精度到前5字节。支持格式如下：00010203、00-01-02、00:01:02:03:04等")});
  EXPECT_EQ(lookup.pictureButton()->text(), QString());
  EXPECT_EQ(lookup.windowTitle(), QString());
}

// Texts from outside (a banner file's note) reach the real message box; it
// shows markup as the characters it is made of.
TEST(MessageBoxText, MarkupIsShownAsItIs) {
  // An empty handler makes ShowMessageBox use the real QMessageBox. The saved handler is put back
  // before the checks so a failed EXPECT leaves no change.
  const MessageBoxHandler previous = SetMessageBoxHandler({});
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  // ShowMessageBox blocks in the box's own event loop, so the answer runs from timers inside that
  // loop. It polls every 10 ms until the modal box exists, then records and clicks Yes. It refers
  // to itself through the std::function, which outlives every timer because ShowMessageBox returns
  // only after the click.
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      QTimer::singleShot(10, answer);
      return;
    }
    format = box->textFormat();
    shown = box->text();
    box->button(QMessageBox::Yes)->click();
  };
  QTimer::singleShot(0, answer);
  const QString note = QStringLiteral("<b>新版本</b><img src=\"/dev/zero\">");
  EXPECT_EQ(ShowMessageBox(nullptr, note, BoxIcon::kWarning, BoxButtons::kYesNo), BoxAnswer::kYes);
  SetMessageBoxHandler(previous);
  // Plain text means the bold tags and the image tag appear as typed; the image is not loaded.
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, note);
}

}  // namespace
