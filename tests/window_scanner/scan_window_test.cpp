// The window: its controls, start-up work, address boxes, about panel, and
// scans against a fake network.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <thread>

#include "scan_window_fixture.h"
#include "tests/ui_common/text_recording_style.h"
#include "ui_common/net_helper_texts.h"
#include "window_scanner/pump_wait.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner::test {
namespace {

struct ControlCase {
  const char* name;
  const char* parent;  // design name of the parent, "" for the window
  QRect rect;
  const char* text;
  bool visible;
  bool enabled;
};

TEST_F(ScanWindowTest, ControlsSitWhereTheLayoutPutsThem) {
  Open();
  const ControlCase controls[] = {
      {"分组框1", "", {8, 8, 312, 64}, "扫描IP地址范围", true, true},
      {"编辑框1", "分组框1", {16, 24, 48, 24}, "192", true, true},
      {"编辑框2", "分组框1", {64, 24, 48, 24}, "168", true, true},
      {"编辑框3", "分组框1", {112, 24, 48, 24}, "3", true, true},
      {"编辑框4", "分组框1", {160, 24, 48, 24}, "1", true, true},
      {"标签1", "分组框1", {208, 24, 16, 24}, "-", true, true},
      {"编辑框5", "分组框1", {224, 24, 48, 24}, "254", true, true},
      {"调节器1", "分组框1", {280, 16, 20, 40}, nullptr, true, true},
      {"标签2", "", {336, 3, 104, 32}, "此电脑IP地址：", true, true},
      {"编辑框6", "", {440, 8, 112, 24}, "", true, true},
      {"标签3", "", {336, 38, 104, 32}, "此电脑网关：", true, true},
      {"编辑框7", "", {440, 40, 112, 24}, "", true, true},
      {"按钮2", "", {560, 24, 72, 32}, "关于", true, true},
      {"按钮1", "", {8, 80, 72, 32}, "扫描", true, true},
      {"按钮3", "", {88, 80, 72, 32}, "保存", true, false},
      {"标签4", "", {176, 80, 464, 32}, "", true, true},
      {"进度条1", "", {8, 120, 632, 24}, nullptr, true, true},
      {"高级表格1", "", {8, 152, 632, 400}, nullptr, true, true},
      {"分组框2", "", {128, 16, 376, 536}, "关于本工具", false, true},
      {"标签5", "分组框2", {16, 24, 344, 504}, nullptr, false, true},
  };
  for (const ControlCase& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* w = Child<QWidget>(c.name);
    ASSERT_NE(w, nullptr);
    const QString parentName = w->parentWidget() == window.get() ? QString()
                                                                 : w->parentWidget()->objectName();
    EXPECT_EQ(parentName, U(c.parent));
    EXPECT_EQ(w->geometry(), c.rect);
    EXPECT_EQ(w->isVisible(), c.visible);
    EXPECT_EQ(w->isEnabled(), c.enabled);
    if (c.text == nullptr) continue;
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    EXPECT_EQ(text, U(c.text));
  }
  EXPECT_NE(window->findChild<QFileDialog*>(U("通用对话框1")), nullptr);
  EXPECT_EQ(window->windowTitle(), U("Lantrovav0.05 220723"));
  // The octet boxes take three typed digits, the last-value box more.
  for (int n = 1; n <= 5; ++n) {
    Edit(n)->clear();
    QTest::keyClicks(Edit(n), "12345");
    EXPECT_EQ(Edit(n)->text(), n <= 4 ? "123" : "12345") << n;
  }
  EXPECT_TRUE(Edit(6)->isReadOnly());
  EXPECT_TRUE(Edit(7)->isReadOnly());
  EXPECT_FALSE(Edit(1)->isReadOnly());
  EXPECT_EQ(Edit(1)->font().pixelSize(), 16);
  EXPECT_EQ(Edit(6)->font().pixelSize(), 14);
  EXPECT_EQ(Status()->font().pixelSize(), 12);
  EXPECT_EQ(Bar()->maximum(), 254);
  EXPECT_EQ(Bar()->value(), 0);
  // The octet boxes take digits only.
  Edit(1)->clear();
  QTest::keyClicks(Edit(1), "1a.");
  EXPECT_EQ(Edit(1)->text(), "1");
}

TEST_F(ScanWindowTest, AboutPanelCoversTheGridAndHidesOnALeftClick) {
  Open();
  auto* panel = Child<QGroupBox>("分组框2");
  auto* text = Child<QLabel>("标签5");
  EXPECT_EQ(text->text(), U(kAboutText).remove('\r'));
  QTest::mouseClick(Button(2), Qt::LeftButton);
  ASSERT_TRUE(panel->isVisible());
  // What lies under a point inside both the grid and the panel is the panel.
  QWidget* top = window->childAt(QPoint(300, 300));
  EXPECT_TRUE(top == panel || panel->isAncestorOf(top));
  QTest::mouseClick(text, Qt::RightButton);
  EXPECT_TRUE(panel->isVisible());
  QTest::mouseClick(text, Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  QTest::mouseClick(Button(2), Qt::LeftButton);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(ScanWindowTest, StartUpPresetsTheBoxesFromTheFirstAdapterWithAGateway) {
  Open([] {
    return std::vector<AdapterRecord>{{"10.1.1.5", "0.0.0.0"}, {"192.168.7.20", "192.168.7.1"}};
  });
  EXPECT_EQ(Edit(6)->text(), "192.168.7.20");
  EXPECT_EQ(Edit(7)->text(), "192.168.7.1");
  EXPECT_EQ(Edit(1)->text(), "192");
  EXPECT_EQ(Edit(2)->text(), "168");
  EXPECT_EQ(Edit(3)->text(), "7");
  EXPECT_EQ(Edit(4)->text(), "1");
  EXPECT_EQ(Edit(5)->text(), "254");
  EXPECT_EQ(window->Vendors().prefixes.size(), 4u);
}

TEST_F(ScanWindowTest, NoAdapterWithAGatewayLeavesThePresets) {
  Open([] { return std::vector<AdapterRecord>{{"10.1.1.5", "0.0.0.0"}}; });
  EXPECT_EQ(Edit(6)->text(), "");
  EXPECT_EQ(Edit(7)->text(), "");
  EXPECT_EQ(Edit(1)->text(), "192");
  EXPECT_EQ(Edit(3)->text(), "3");
}

struct FocusCase {
  const char* name;
  int box;
  std::function<void(QLineEdit*)> act;
  int focusedBox;  // 0: the focus stays where it was
};

void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }

class FocusMoveTest : public ScanWindowTest, public testing::WithParamInterface<FocusCase> {};

TEST_P(FocusMoveTest, HandsFocusToTheNextBox) {
  Open();
  QLineEdit* box = Edit(GetParam().box);
  box->setFocus();
  GetParam().act(box);
  const int expected = GetParam().focusedBox == 0 ? GetParam().box : GetParam().focusedBox;
  EXPECT_EQ(window->focusWidget(), Edit(expected));
  if (GetParam().focusedBox != 0) {
    QLineEdit* next = Edit(expected);
    EXPECT_EQ(next->selectedText(), next->text().left(3));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, FocusMoveTest,
    testing::Values(
        FocusCase{"ThirdDigit", 1,
                  [](QLineEdit* e) {
                    e->clear();
                    QTest::keyClicks(e, "192");
                  },
                  2},
        FocusCase{"TwoDigitsStay", 2,
                  [](QLineEdit* e) {
                    e->clear();
                    QTest::keyClicks(e, "16");
                  },
                  0},
        FocusCase{"PeriodKey", 4, [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Period); }, 5},
        FocusCase{"ShiftPeriodKey", 2,
                  [](QLineEdit* e) {
                    // Shift with the period key, as X11 delivers it on a US
                    // layout: the key reads ">", its scan code is the period's.
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Greater, Qt::ShiftModifier,
                                    kPeriodKeyScanCode, /* keysym ">" */ 0x3e, /* ShiftMask */ 1,
                                    QStringLiteral(">"));
                    QApplication::sendEvent(e, &press);
                  },
                  3},
        FocusCase{"PeriodInLastBoxStays", 5,
                  [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Period); }, 0},
        FocusCase{"KeypadDecimalStays", 3,
                  [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Period, Qt::KeypadModifier); }, 0},
        FocusCase{"InputMethodKey", 3,
                  [](QLineEdit* e) {
                    QInputMethodEvent event(QStringLiteral("a"), {});
                    QApplication::sendEvent(e, &event);
                  },
                  4},
        FocusCase{"ProgramWrittenTextStays", 1, [](QLineEdit* e) { e->setText("10"); e->setText("100"); },
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanWindowTest, SpinArrowsStepTheThirdOctet) {
  Open();
  auto* up = Child<QWidget>("调节器1")->findChild<QToolButton*>("up");
  auto* down = Child<QWidget>("调节器1")->findChild<QToolButton*>("down");
  ASSERT_TRUE(up && down);
  Edit(3)->setText("255");
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(Edit(3)->text(), "256");
  Edit(3)->setText("0");
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(Edit(3)->text(), "0");
  Edit(3)->setText("7");
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(Edit(3)->text(), "6");
  // No upper bound: the three-digit limit is for typing only.
  Edit(3)->setText("999");
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(Edit(3)->text(), "1000");
}

TEST_F(ScanWindowTest, ScanListsAnsweringHostsWithMakersNamesAndTimes) {
  FillSmallLan();
  Open(SmallLanAdapter);
  SetRange("10", "0", "0", "1", "6");
  ASSERT_TRUE(ScanAndWait());
  using Row = std::array<QString, 5>;
  const auto rows = RowsByAddress();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.at("10.0.0.2"), (Row{U("本机"), "00-1B-21-00-00-02", "", "Intel Corporate", "0"}));
  EXPECT_EQ(rows.at("10.0.0.1"), (Row{rows.at("10.0.0.1")[0], "F4-F2-6D-00-00-01", "",
                                      "TP-LINK TECHNOLOGIES CO.,LTD.", "3"}));
  EXPECT_EQ(rows.at("10.0.0.3"), (Row{rows.at("10.0.0.3")[0], "00-1B-21-00-00-03",
                                      "pc3.lab.example", "Intel Corporate", "7"}));
  EXPECT_EQ(rows.at("10.0.0.4"), (Row{rows.at("10.0.0.4")[0], "00-25-9E-00-00-04", "",
                                      "HUAWEI TECHNOLOGIES CO.,LTD", "2"}));
  EXPECT_EQ(rows.at("10.0.0.5"), (Row{rows.at("10.0.0.5")[0], "", "", "", "1"}));
  // Every other row is numbered by its own position; the own row keeps its
  // place in the count.
  for (int row = 1; row < Grid()->rowCount(); ++row) {
    if (Cell(row, 1) != "10.0.0.2") {
      EXPECT_EQ(Cell(row, 0), QString::number(row) + ".");
    }
  }
  // The host that answered only the second echo comes last.
  EXPECT_EQ(Cell(Grid()->rowCount() - 1, 1), "10.0.0.4");
  // Names are asked for PC makers only, and no ARP query for a silent host.
  auto reverse = fake_network::Lan().reverseQueries;
  std::sort(reverse.begin(), reverse.end());
  EXPECT_EQ(reverse, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
  const auto& arp = fake_network::Lan().arpQueries;
  EXPECT_EQ(std::count(arp.begin(), arp.end(), "10.0.0.6"), 0);
  // The silent address got two echoes, each with the payload of 32 spaces.
  int silentEchoes = 0;
  for (const auto& echo : fake_network::Lan().echoes) {
    EXPECT_EQ(echo.payloadLen, 32u);
    EXPECT_EQ(echo.timeoutMs, 1500u);
    silentEchoes += echo.echoTo == "10.0.0.6";
  }
  EXPECT_EQ(silentEchoes, 2);
  EXPECT_EQ(Bar()->value(), Bar()->maximum());
  EXPECT_TRUE(Button(3)->isEnabled());
  const QString status = Status()->text();
  EXPECT_TRUE(status.startsWith(U(kScanStartText) + U("共用时 "))) << status.toStdString();
  EXPECT_TRUE(status.endsWith(U("秒。")));
  EXPECT_EQ(status.count(U("共用时")), 1);
  EXPECT_FALSE(status.contains(U("ping")));
}

// Without the right to ping no ICMP socket opens: the scan lists nothing
// and says so once, instead of ending as if the network were empty.
TEST_F(ScanWindowTest, ScanWithoutAnIcmpSocketSaysWhyNothingWasPinged) {
  FillSmallLan();
  fake_network::Lan().echoSocketFails = true;
  Open(SmallLanAdapter);
  SetRange("10", "0", "0", "1", "6");
  ASSERT_TRUE(ScanAndWait());
  EXPECT_EQ(Grid()->rowCount(), 1);
  const QString status = Status()->text();
  EXPECT_TRUE(status.startsWith(NoEchoSocketText(6) + U("共用时 "))) << status.toStdString();
  EXPECT_TRUE(status.endsWith(U("秒。")));
  EXPECT_EQ(status.count(U("ping")), 1);
  // The status line has room for it with the preset range.
  EXPECT_LE(Status()->fontMetrics().horizontalAdvance(CompletionText(NoEchoSocketText(254), 999)),
            Status()->width());
}

// The grid's own header row: every title painted whole inside its column, in
// the grid's normal weight (bold, and the style's margins, cut "延时ms" to
// "延时..." in its 46 pixels).
TEST_F(ScanWindowTest, HeaderRowShowsEveryTitleWholeInItsColumn) {
  Open();
  test_support::TextRecordingStyle style;
  Grid()->setStyle(&style);
  Grid()->grab();
  Grid()->setStyle(nullptr);  // the grid does not own the style
  for (int column = 0; column < static_cast<int>(kGridColumns.size()); ++column) {
    const QString title = U(kGridColumns[column].title);
    SCOPED_TRACE(title.toStdString());
    EXPECT_EQ(Grid()->item(0, column)->text(), title);
    EXPECT_EQ(Grid()->columnWidth(column), kGridColumns[column].width);
    ASSERT_TRUE(style.painted.contains(title));
    const test_support::TextRecordingStyle::Painted& painted = style.painted.at(title);
    EXPECT_EQ(painted.font.weight(), Grid()->font().weight());
    EXPECT_LE(QFontMetrics(painted.font).horizontalAdvance(title), painted.room);
  }
}

// Every status text of ours shows whole in the status line, as the label
// paints it: the notices at start without privileges or with an unsafe
// helper, and the end of a scan that could ping nothing (the preset range's
// count, a scan of over a quarter of an hour).
TEST_F(ScanWindowTest, EveryStatusTextOfOursShowsWhole) {
  Open();
  for (const QString& text : {U(kUnprivilegedText), U(kUnprivilegedNoPingText), U(ui_common::kHelperUnsafeText),
                              CompletionText(NoEchoSocketText(254), 999)}) {
    EXPECT_TRUE(test_support::ShowsWhole(Status(), text));
  }
}

struct RangeCase {
  const char* name;
  const char* first;
  const char* last;
  int answering;  // hosts 1..answering answer at once; others are silent
  int rows;
  bool saveEnabled;
  int barValue;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class ScanRangeTest : public ScanWindowTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(ScanRangeTest, EveryRangeFinishesExactlyOnce) {
  for (int i = 1; i <= GetParam().answering; ++i)
    fake_network::Lan().hosts["10.0.0." + std::to_string(i)] = {.mac = {2, 0, 0, 0, 0, uint8_t(i)}};
  Open(SmallLanAdapter);
  SetRange("10", "0", "0", GetParam().first, GetParam().last);
  ASSERT_TRUE(ScanAndWait(30s));
  // Late probes would finish the scan a second time, were that possible.
  ASSERT_TRUE(WaitUntil([] { return RunningProbeCount() == 0; }, 10s));
  QTest::qWait(20);
  EXPECT_EQ(Status()->text().count(U("共用时")), 1);
  EXPECT_EQ(Grid()->rowCount() - 1, GetParam().rows);
  EXPECT_EQ(Button(3)->isEnabled(), GetParam().saveEnabled);
  EXPECT_EQ(Bar()->value(), GetParam().barValue);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ScanRangeTest,
    testing::Values(RangeCase{"FirstAboveLastStartsNoProbe", "5", "4", 3, 0, false, 0},
                    RangeCase{"SingleAnsweringHostLeavesSaveDisabled", "1", "1", 1, 1, false, 1},
                    RangeCase{"TwoHostsEnableSave", "1", "3", 2, 2, true, 3},
                    RangeCase{"MoreThan254Values", "1", "256", 3, 3, true, 256}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanWindowTest, NoNewScanWhileProbesOfTheLastOneRun) {
  fake_network::Lan().hosts["10.0.0.1"] = {.mac = {2, 0, 0, 0, 0, 1}, .heldEchoes = true};
  fake_network::Lan().hosts["10.0.0.2"] = {.mac = {2, 0, 0, 0, 0, 2}};
  Open(SmallLanAdapter);
  SetRange("10", "0", "0", "1", "2");
  QTest::mouseClick(Button(1), Qt::LeftButton);
  ASSERT_FALSE(Button(1)->isEnabled());
  // The second probe ends; the first stays in its echo.
  ASSERT_TRUE(WaitUntil([this] { return Grid()->rowCount() == 2; }, 10s));
  window->StartScan();  // as a stray second request would
  EXPECT_EQ(Grid()->rowCount(), 2) << "the grid was reset under the running probe";
  fake_network::ReleaseEchoes();
  ASSERT_TRUE(WaitUntil([this] { return Button(1)->isEnabled(); }, 10s));
  EXPECT_EQ(Grid()->rowCount(), 3);
  EXPECT_EQ(Status()->text().count(U("共用时")), 1);
}

TEST_F(ScanWindowTest, ProbesOutlivingTheWindowLeaveItAlone) {
  for (int i = 1; i <= 4; ++i)
    fake_network::Lan().hosts["10.0.0." + std::to_string(i)] = {.mac = {2, 0, 0, 0, 0, 1},
                                                                .heldEchoes = true};
  Open(SmallLanAdapter);
  SetRange("10", "0", "0", "1", "4");
  QTest::mouseClick(Button(1), Qt::LeftButton);
  ASSERT_GT(RunningProbeCount(), 0);
  window.reset();
  fake_network::ReleaseEchoes();
  // None of them waits for ever on the window that is gone.
  EXPECT_TRUE(WaitUntil([] { return RunningProbeCount() == 0; }, 10s));
}

TEST(UiThreadTest, WaitOnTheUiThreadKeepsHandlingEvents) {
  bool handled = false;
  QTimer::singleShot(5, [&] { handled = true; });
  const auto start = std::chrono::steady_clock::now();
  PumpDelay(60, 0, 1);
  EXPECT_TRUE(handled);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
}

}  // namespace
}  // namespace window_scanner::test
