// The main dialog on a fake machine: start-up, typing into the range,
// block stepping, the interface switch, speed levels, keys, the focus
// after a scan, and exit.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <ostream>
#include <thread>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_state.h"
#include "scanner_dialog/range_input.h"
#include "scanner_dialog/status_texts.h"
#include "ui_common/net_helper_texts.h"
#include "tests/scanner_dialog/main_dialog_fixture.h"
#include "vendor_directory/vendor_lookup.h"

using namespace host_discovery;
using namespace vendor_directory;
using namespace scanner_dialog;

namespace {

// Every control a scan depends on. All of them must be enabled at start and disabled once exit
// runs; Stop and Exit are checked on their own because they behave otherwise.
constexpr int kScanControls[] = {kScanButtonId,      kClassBRadioId,        kClassCRadioId,         kFilterEditId,
                                 kCaseCheckId,       kStaticArpButtonId,    kPreviousBlockButtonId, kNextBlockButtonId,
                                 kSwitchInterfaceButtonId, kSaveButtonId,   kSpeedEditId,           kSpeedSpinId,
                                 kClearButtonId,     kStartEditId,          kEndEditId};

const FakeLocalAddress kLan1{"198.18.1.10", "00-1B-21-01-00-0A", "255.255.255.0"};
const FakeLocalAddress kLan2{"198.18.2.10", "00-E0-4C-02-00-0A", "255.255.255.0"};
const FakeLocalAddress kLan3{"198.18.3.10", "00-25-9E-03-00-0A", "255.255.0.0"};
const QString kBadAddressStatus = QStringLiteral("请输入正确的IP地址");

// The expected vendor text comes from the same LookupVendor the dialog uses, so no vendor name is
// written into the tests; the buffer is zeroed and kVendorTextSize long.
QString Vendor(const char* mac) {
  char text[kVendorTextSize] = {};
  return QString::fromUtf8(LookupVendor(mac, text));
}

class MainDialogTest : public MainDialogFixture {};

TEST_F(MainDialogTest, StartsWithLocalRowsRangeAndLevelFive) {
  StartDialog({kLan1, kLan2});
  const CSortListCtrl* list = dialog->resultList;
  ASSERT_EQ(list->RowCount(), 2);
  // Each local row holds the marker, IP, MAC, the fixture's host name and the vendor, in columns 0
  // to 4.
  const QStringList first = {"本机", "198.18.1.10", "00-1B-21-01-00-0A", "lab-scanner", Vendor("00-1B-21-01-00-0A")};
  const QStringList second = {"本机", "198.18.2.10", "00-E0-4C-02-00-0A", "lab-scanner", Vendor("00-E0-4C-02-00-0A")};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(list->CellText(0, c), first[c]);
    EXPECT_EQ(list->CellText(1, c), second[c]);
  }
  EXPECT_EQ(Text(kStartEditId), QStringLiteral("198.18.1.0"));
  EXPECT_EQ(Text(kEndEditId), QStringLiteral("198.18.1.255"));
  EXPECT_EQ(rangeInput.endAutoFilled, 1);
  // The class-B radio starts checked even though the start range is one /24 block.
  EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog->Control(kClassBRadioId))->isChecked());
  EXPECT_FALSE(qobject_cast<QRadioButton*>(dialog->Control(kClassCRadioId))->isChecked());
  EXPECT_EQ(Text(kSpeedEditId), QStringLiteral("5"));
  EXPECT_EQ(Text(kSpeedLabelId), QStringLiteral("极速"));
  EXPECT_EQ(Text(kStatusTextId), QString::fromUtf8(kLevel5Status));
  EXPECT_EQ(Text(kHostCounterId), QStringLiteral("活动主机[0]"));
  // Level 5 allows 512 probes; the lower levels give 40, 80, 200 and 400.
  EXPECT_EQ(scanState.probeLimit, 512);
  EXPECT_EQ(scanState.maxSpeedLevel, 5);
  EXPECT_FALSE(Enabled(kStopButtonId));
  for (int id : kScanControls) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_FALSE(dialog->Control(kAboutButtonId)->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("LantrovaV4.2版-BuildID170901"));
  // The second address's netmask is looked up and kept as well, at index 1.
  EXPECT_STREQ(localInterfaces.netmaskText[1], "255.255.255.0");
  EXPECT_EQ(list->horizontalHeader()->sectionSize(4), 170);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(exits.empty());
}

// Without privileges the status line says so once at start, naming a
// helper that was left unstarted as unsafe; with them it shows the level.
struct NoticeCase {
  const char* name;
  platform::NetMeans means;
  bool helperUnsafe;
  const char* status;
};

class StartNoticeTest : public MainDialogFixture, public testing::WithParamInterface<NoticeCase> {};

TEST_P(StartNoticeTest, StatusLineSaysHowTheNetworkIsReached) {
  // GetParam is static, so these capture-less lambdas can read the case later, when the dialog
  // calls them during StartDialog.
  services.netMeans = [] { return GetParam().means; };
  services.helperRefusedAsUnsafe = [] { return GetParam().helperUnsafe; };
  StartDialog({kLan1});
  EXPECT_EQ(Text(kStatusTextId), QString::fromUtf8(GetParam().status));
}

// Running through the helper counts as privileged and leaves the level status. Unprivileged access
// shows its notice, and a helper refused as unsafe replaces that notice with the helper text.
INSTANTIATE_TEST_SUITE_P(
    Means, StartNoticeTest,
    testing::Values(NoticeCase{"Privileged", platform::NetMeans::kPrivileged, false, kLevel5Status},
                    NoticeCase{"ThroughTheHelper", platform::NetMeans::kHelper, false, kLevel5Status},
                    NoticeCase{"Unprivileged", platform::NetMeans::kUnprivileged, false, kUnprivilegedNotice},
                    NoticeCase{"HelperLeftUnsafe", platform::NetMeans::kUnprivileged, true, ui_common::kHelperUnsafeText}),
    [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST_F(MainDialogTest, AFailedArpQueryWarnsAndLeavesItsRowOut) {
  // A null MAC makes the fake ARP query return -1 for the first address.
  StartDialog({{"198.18.1.10", nullptr, "255.255.255.0"}, kLan2});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("您的主机有个无法识别的网络接口，可能会导致程序异常，请检查网上邻居属性！"));
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::kWarning);
  ASSERT_EQ(dialog->resultList->RowCount(), 1);
  EXPECT_EQ(dialog->resultList->CellText(0, 1), QStringLiteral("198.18.2.10"));
  EXPECT_EQ(Text(kStartEditId), QStringLiteral("198.18.1.0"));  // still the first address's network
  EXPECT_EQ(Text(kEndEditId), QStringLiteral("198.18.1.255"));
}

TEST_F(MainDialogTest, NoLocalAddressEndsTheProgram) {
  // The fixture records the exit code instead of ending the process, so the rows can still be
  // checked after the program chose to end.
  StartDialog({});
  ASSERT_EQ(boxes.Texts(), QStringList{QStringLiteral("本机未设置IP地址或网线脱落，程序将退出！")});
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(dialog->resultList->RowCount(), 0);
}

// One step of typing into the start edit.
struct Keys {
  // Type sends keys one by one, Press sends one key, Paste inserts its text in one change, and
  // Clear selects all and deletes.
  enum Kind { Type, Press, Paste, Clear } kind;
  const char* text = "";
  Qt::Key key = Qt::Key_unknown;
};
Keys TypeText(const char* text) { return {Keys::Type, text}; }
Keys Press(Qt::Key key) { return {Keys::Press, "", key}; }
Keys Paste(const char* text) { return {Keys::Paste, text}; }
Keys ClearAll() { return {Keys::Clear}; }

struct TypingCase {
  const char* name;
  std::vector<Keys> keys;
  const char* start;
  const char* end;
  // Where the caret must stand after the last step.
  int caret;
  bool corrected;  // the status line asks for a correct address
};

class TypingTest : public MainDialogFixture, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, StartIsCheckedAndEndFollows) {
  const TypingCase& c = GetParam();
  StartDialog({kLan1});
  CEdit* start = Edit(kStartEditId);
  // The edit is focused, as a user's would be before typing.
  start->setFocus();
  for (const Keys& k : c.keys) {
    switch (k.kind) {
      case Keys::Type:
        QTest::keyClicks(start, QString::fromUtf8(k.text));
        break;
      case Keys::Press:
        QTest::keyClick(start, k.key);
        break;
      case Keys::Paste:
        // insert puts the whole text in with one change, as a paste does, rather than key by key.
        start->insert(QString::fromUtf8(k.text));
        break;
      case Keys::Clear:
        // Select all plus Backspace empties the edit with a keystroke, as a user would.
        start->selectAll();
        QTest::keyClick(start, Qt::Key_Backspace);
        break;
    }
  }
  EXPECT_EQ(Text(kStartEditId), QString::fromUtf8(c.start));
  EXPECT_EQ(Text(kEndEditId), QString::fromUtf8(c.end));
  EXPECT_EQ(start->cursorPosition(), c.caret);
  EXPECT_FALSE(start->hasSelectedText());
  EXPECT_EQ(Text(kStatusTextId), c.corrected ? kBadAddressStatus : QString::fromUtf8(kLevel5Status));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TypingTest,
    ::testing::Values(
        TypingCase{"FourthDigitBecomesADot", {ClearAll(), TypeText("1921")}, "192.", "192.", 4, true},
        TypingCase{"ThirdDotCompletesTheEnd", {ClearAll(), TypeText("192.168.1.")}, "192.168.1.",
                   "192.168.1.255", 10, false},
        TypingCase{"LastOctetLeavesTheEnd", {ClearAll(), TypeText("192.168.1.5")}, "192.168.1.5",
                   "192.168.1.255", 11, false},
        TypingCase{"DeletingTheThirdDotCopiesTheStart",
                   {ClearAll(), TypeText("192.168.1.5"), Press(Qt::Key_Left), Press(Qt::Key_Backspace)},
                   "192.168.15", "192.168.15", 9, false},
        TypingCase{"RetypingTheDotCompletesAgain",
                   {ClearAll(), TypeText("192.168.1.5"), Press(Qt::Key_Left), Press(Qt::Key_Backspace),
                    TypeText(".")},
                   "192.168.1.5", "192.168.1.255", 10, false},
        TypingCase{"PasteIntoEmptyCompletesAtOnce", {ClearAll(), Paste("10.0.0.7")}, "10.0.0.7", "10.0.0.255", 8,
                   false},
        TypingCase{"LetterIsCutAway", {ClearAll(), TypeText("192.16a")}, "192.16", "192.16", 6, true},
        TypingCase{"LetterInTheMiddleCutsTheRest",
                   {ClearAll(), TypeText("10.20.30.40"), Press(Qt::Key_Home), Press(Qt::Key_Right),
                    Press(Qt::Key_Right), TypeText("x")},
                   "10", "10", 2, true},
        TypingCase{"SecondDotInARow", {ClearAll(), TypeText("192..")}, "192.", "192.", 4, true},
        TypingCase{"FourthDot", {ClearAll(), TypeText("1.2.3.4.")}, "1.2.3.4", "1.2.3.255", 7, true},
        TypingCase{"SixteenthCharacter", {ClearAll(), TypeText("192.168.100.2001")}, "192.168.100.200",
                   "192.168.100.255", 15, true},
        TypingCase{"LeadingDotClears", {ClearAll(), TypeText(".")}, "", "", 0, true},
        TypingCase{"ClearingTheStartClearsTheEnd", {ClearAll()}, "", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Which class radio is clicked, the range put into the edits, the block button pressed, and the
// range expected after it.
struct BlockCase {
  const char* name;
  bool classC;
  const char* start;
  const char* end;
  int button;
  const char* expectedStart;
  const char* expectedEnd;
};

class BlockButtonTest : public MainDialogFixture, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockButtonTest, StepsAndWraps) {
  const BlockCase& c = GetParam();
  StartDialog({kLan1});
  // The class radio sets the block size: class C steps the third octet, class B the second.
  Click(c.classC ? kClassCRadioId : kClassBRadioId);
  dialog->SetControlText(kStartEditId, QString::fromUtf8(c.start));
  dialog->SetControlText(kEndEditId, QString::fromUtf8(c.end));
  Click(c.button);
  EXPECT_EQ(Text(kStartEditId), QString::fromUtf8(c.expectedStart));
  EXPECT_EQ(Text(kEndEditId), QString::fromUtf8(c.expectedEnd));
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockButtonTest,
    ::testing::Values(
        BlockCase{"PreviousCWraps", true, "0.0.0.1", "0.0.0.9", kPreviousBlockButtonId, "255.255.255.0", "255.255.255.255"},
        BlockCase{"NextCWraps", true, "255.255.255.0", "255.255.255.9", kNextBlockButtonId, "0.0.0.0", "0.0.0.255"},
        BlockCase{"NextCFromTheEnd", true, "192.168.0.0", "192.168.3.255", kNextBlockButtonId, "192.168.4.0", "192.168.4.255"},
        BlockCase{"PreviousCFromTheStart", true, "192.168.0.0", "192.168.3.255", kPreviousBlockButtonId, "192.167.255.0",
                  "192.167.255.255"},
        BlockCase{"PreviousB", false, "198.18.1.0", "198.18.1.255", kPreviousBlockButtonId, "198.17.0.0", "198.17.255.255"},
        BlockCase{"NextB", false, "198.18.1.0", "198.18.1.255", kNextBlockButtonId, "198.19.0.0", "198.19.255.255"},
        BlockCase{"NextBWraps", false, "255.255.0.0", "255.255.3.3", kNextBlockButtonId, "0.0.0.0", "0.0.255.255"}),
    [](const auto& info) { return std::string(info.param.name); });

// Previous reads the start edit and Next the end edit, so each row spoils the edit its button
// reads, with an empty text or a text that is no address.
TEST_F(MainDialogTest, BlockButtonsRefuseABadAddress) {
  StartDialog({kLan1});
  struct Row {
    int button;
    int edit;
    const char* text;
  };
  const Row rows[] = {{kPreviousBlockButtonId, kStartEditId, ""}, {kPreviousBlockButtonId, kStartEditId, "300.1.1.1"}, {kNextBlockButtonId, kEndEditId, ""}, {kNextBlockButtonId, kEndEditId, "1.2.3.4.5"}};
  for (const Row& row : rows) {
    boxes.boxes.clear();
    dialog->SetControlText(kStartEditId, QStringLiteral("198.18.1.0"));
    dialog->SetControlText(kEndEditId, QStringLiteral("198.18.1.255"));
    dialog->SetControlText(row.edit, QString::fromUtf8(row.text));
    // Taken after the bad text is set: the refused click must leave both edits exactly as they
    // are.
    const QString start = Text(kStartEditId), end = Text(kEndEditId);
    Click(row.button);
    // Each refusal shows one warning box, and nothing else.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("请输入正确的IP地址！")}) << row.text;
    EXPECT_EQ(Text(kStartEditId), start);
    EXPECT_EQ(Text(kEndEditId), end);
  }
}

TEST_F(MainDialogTest, SwitchCyclesThroughTheLocalAddresses) {
  StartDialog({kLan1, kLan2, kLan3});
  Click(kClassCRadioId);  // the class radios do not matter: always the class-C block
  // The first click already moves on from the start block, and after the third address the switch
  // wraps back to the first; kLan3 still gives a /24 block despite its /16 mask.
  const char* expected[][2] = {{"198.18.2.0", "198.18.2.255"},
                               {"198.18.3.0", "198.18.3.255"},
                               {"198.18.1.0", "198.18.1.255"},
                               {"198.18.2.0", "198.18.2.255"}};
  for (const auto& block : expected) {
    Click(kSwitchInterfaceButtonId);
    EXPECT_EQ(Text(kStartEditId), QString::fromUtf8(block[0]));
    EXPECT_EQ(Text(kEndEditId), QString::fromUtf8(block[1]));
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// With one local address the switch only warns, and the range stays where it was.
TEST_F(MainDialogTest, SwitchWithOneAddressWarns) {
  StartDialog({kLan1});
  Click(kSwitchInterfaceButtonId);
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("本机只设置了一个IP地址，无法更换接口！")});
  EXPECT_EQ(Text(kStartEditId), QStringLiteral("198.18.1.0"));
}

struct LevelCase {
  const char* name;
  const char* typed;  // replaces the level edit's text
  const char* label;  // nullptr: refused with the warning
  const char* status;
  int limit;
};

class SpeedLevelTest : public MainDialogFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SpeedLevelTest, TypedLevelSetsLabelStatusAndLimit) {
  const LevelCase& c = GetParam();
  StartDialog({kLan1});
  // Start from level 2, so that a refusal visibly keeps its values.
  CEdit* edit = Edit(kSpeedEditId);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("2"));
  // Level 2 allows 80 probes, the value that a refused level must leave in place.
  ASSERT_EQ(scanState.probeLimit, 80);
  edit->selectAll();
  // Typing an empty text sends no key, so Backspace on the selection empties the edit instead.
  if (*c.typed) {
    QTest::keyClicks(edit, QString::fromUtf8(c.typed));
  } else {
    QTest::keyClick(edit, Qt::Key_Backspace);
  }
  // The edit keeps what was typed even when the level is refused.
  EXPECT_EQ(Text(kSpeedEditId), QString::fromUtf8(c.typed));
  if (c.label) {
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Text(kSpeedLabelId), QString::fromUtf8(c.label));
    EXPECT_EQ(Text(kStatusTextId), QString::fromUtf8(c.status));
    EXPECT_EQ(scanState.probeLimit, c.limit);
  } else {
    // Each refusal warns once and keeps the level-2 label and its 80-probe limit.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("速度调节级别从1到5，请输入正确的数字！")});
    EXPECT_EQ(Text(kSpeedLabelId), QStringLiteral("中速"));
    EXPECT_EQ(scanState.probeLimit, 80);
  }
}

// Levels 1 to 5 give limits of 40, 80 (level 2, set above), 200, 400 and 512; 0, 6 and an empty
// edit are refused.
INSTANTIATE_TEST_SUITE_P(Levels, SpeedLevelTest,
                         ::testing::Values(LevelCase{"One", "1", "慢速", "慢速：适合带宽较窄/性能偏低主机", 40},
                                           LevelCase{"Three", "3", "中高速", "中高速：速度快，SNMP模块智能介入扫描", 200},
                                           LevelCase{"Four", "4", "高速", "高速：速度很快，解析主机名", 400},
                                           LevelCase{"Five", "5", "极速", "极速：速度极快，不解析主机名", 512},
                                           LevelCase{"Zero", "0", nullptr, nullptr, 0},
                                           LevelCase{"Six", "6", nullptr, nullptr, 0},
                                           LevelCase{"Emptied", "", nullptr, nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDialogTest, LevelEditTakesOneDigitOnly) {
  StartDialog({kLan1});
  CEdit* edit = Edit(kSpeedEditId);
  edit->selectAll();
  // The letter is refused, 3 is taken, and 4 finds the edit's single place already used, leaving
  // level 3 and its 200 probes.
  QTest::keyClicks(edit, QStringLiteral("x34"));
  EXPECT_EQ(Text(kSpeedEditId), QStringLiteral("3"));
  EXPECT_EQ(scanState.probeLimit, 200);
}

TEST_F(MainDialogTest, SpinStepsTheLevelWithinItsRange) {
  StartDialog({kLan1});
  auto* spin = dialog->speedSpin;
  // StepDown lowers the level by one, from 5 to 4.
  spin->StepDown();
  EXPECT_EQ(Text(kSpeedEditId), QStringLiteral("4"));
  EXPECT_EQ(scanState.probeLimit, 400);
  // Down arrows in the edit step the level as well, from 4 to 3, 2 and 1; the fourth press is held
  // at the floor.
  QTest::keyClick(Edit(kSpeedEditId), Qt::Key_Down);
  QTest::keyClick(Edit(kSpeedEditId), Qt::Key_Down);
  QTest::keyClick(Edit(kSpeedEditId), Qt::Key_Down);
  QTest::keyClick(Edit(kSpeedEditId), Qt::Key_Down);  // stays at 1
  EXPECT_EQ(Text(kSpeedEditId), QStringLiteral("1"));
  EXPECT_EQ(Text(kSpeedLabelId), QStringLiteral("慢速"));
  // Up from 1 gives level 2 and its 80-probe limit.
  QTest::keyClick(Edit(kSpeedEditId), Qt::Key_Up);
  EXPECT_EQ(scanState.probeLimit, 80);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Neither Enter nor Escape in the edits, nor Escape on the dialog itself, closes the dialog, exits
// or starts a scan.
TEST_F(MainDialogTest, EnterAndEscapeDoNothing) {
  StartDialog({kLan1});
  for (int id : {kStartEditId, kEndEditId, kSpeedEditId, kFilterEditId}) {
    Edit(id)->setFocus();
    QTest::keyClick(Edit(id), Qt::Key_Return);
    QTest::keyClick(Edit(id), Qt::Key_Escape);
  }
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Text(kStartEditId), QStringLiteral("198.18.1.0"));
  EXPECT_TRUE(Enabled(kScanButtonId));
  EXPECT_FALSE(Enabled(kStopButtonId));  // no scan started
}

// Enter on a focused button presses it. Here the button is Exit, and the fixture records its code
// 0.
TEST_F(MainDialogTest, EnterPressesTheFocusedButton) {
  StartDialog({kLan1});
  dialog->Control(kExitButtonId)->setFocus();
  QTest::keyClick(dialog->Control(kExitButtonId), Qt::Key_Return);
  EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(MainDialogTest, CloseRunsExitWhichDisablesTheControlsAndEnds) {
  StartDialog({kLan1});
  dialog->SetControlText(kStatusTextId, QStringLiteral("before"));
  // Closing the window takes the same path as the Exit button.
  dialog->close();
  EXPECT_EQ(exits, std::vector<int>{0});
  for (int id : kScanControls) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(kStopButtonId));
  EXPECT_TRUE(Enabled(kExitButtonId));
  EXPECT_EQ(Text(kStatusTextId), QStringLiteral("before"));  // no probe ran: no waiting text
  EXPECT_EQ(scanState.scanning, 0);
}

TEST_F(MainDialogTest, ExitWaitsForRunningProbesWithTheSpinner) {
  StartDialog({kLan1});
  // Fakes a scan with two probes still running, so exit has to wait for them.
  scanState.scanning = 1;
  scanState.runningProbes = 2;
  // Each probe ends once the exit has shown the count it left.
  std::thread probes([] {
    while (scanState.spinnerTick.load() < 1) std::this_thread::yield();
    // The first probe ends only after tick 1 and the second after tick 2, so the exit loop must
    // keep ticking the spinner and re-reading the count until it reaches 0.
    --scanState.runningProbes;
    while (scanState.spinnerTick.load() < 2) std::this_thread::yield();
    --scanState.runningProbes;
  });
  Click(kExitButtonId);
  probes.join();
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(scanState.scanning, 0);
  // The loop stops ticking once the count is zero, which pins the tick count at 2.
  EXPECT_EQ(scanState.spinnerTick, 2);
  // The status left behind is the one shown at the last tick.
  EXPECT_EQ(Text(kStatusTextId), QStringLiteral("\\正在结束线程..."));
}

// A user who scans with the mouse and answers the completion box with
// Enter: one more Enter must not end the program (the scan disabled the
// focused Scan button, and the focus must not have moved on to Exit).
struct FocusCase {
  const char* name;
  const char* start;
  const char* end;
  bool stopByMouse;  // Stop clicked while the probes run, then Enter
};
// Makes gtest's output name the case instead of printing its bytes.
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusAfterRunTest : public MainDialogFixture {
 protected:
  void SetUp() override {
    MainDialogFixture::SetUp();
    // Real message boxes, closed by a "user" who presses Enter on whatever
    // box opens; a timer, so that it also acts inside the box's own loop.
    recorder = SetMessageBoxHandler({});
    // Every 20 ms the "user" looks for a modal message box and presses Enter in it.
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      ++boxesClosed;
      // The key goes to the box's focus, its OK button.
      QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Return);
    });
    user.start();
  }
  void TearDown() override {
    // The user timer stops before the recording handler comes back, so no late timeout presses
    // keys while the dialog is torn down.
    user.stop();
    SetMessageBoxHandler(recorder);
    MainDialogFixture::TearDown();
  }
  // A real key press: it goes where the focus is.
  void PressEnter() {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : dialog.get(), Qt::Key_Return);
  }
  // The window manager gives the activation back to the dialog when a box
  // closes; the offscreen platform has none.
  QWidget* FocusOfTheDialog() {
    // Activation is restored only when no box is up and the dialog is not active, and the wait
    // confirms it before the focus is read.
    if (QApplication::activeModalWidget() == nullptr && QApplication::activeWindow() != dialog.get()) {
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    return QApplication::focusWidget();
  }
  bool WaitForScanEnd(int boxes) {
    // A scan has ended when its completion boxes are closed, Scan is enabled again and Stop is
    // disabled; 30 s bounds a slow run.
    return QTest::qWaitFor([&] { return boxesClosed >= boxes && Enabled(kScanButtonId) && !Enabled(kStopButtonId); }, 30000);
  }

  MessageBoxHandler recorder;
  QTimer user;
  int boxesClosed = 0;
};

class ScanFocusTest : public FocusAfterRunTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(ScanFocusTest, OneMoreEnterAfterTheScanDoesNotEndTheProgram) {
  const FocusCase& c = GetParam();
  StartDialog({kLan1});
  dialog->SetControlText(kStartEditId, QString::fromLatin1(c.start));
  dialog->SetControlText(kEndEditId, QString::fromLatin1(c.end));
  // Nobody answers the probes of a scan to be stopped until it is stopped.
  if (c.stopByMouse) hosts.HoldAll(true);
  Click(kScanButtonId);
  // The mouse click left the focus on Scan, which the scan then disables.
  ASSERT_EQ(QApplication::focusWidget(), dialog->Control(kScanButtonId));
  if (c.stopByMouse) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return Enabled(kStopButtonId); }, 10000));
    Click(kStopButtonId);
    PressEnter();  // while the probes wind down
    EXPECT_TRUE(exits.empty()) << "Enter during the scan ended the program";
    // The probes are released after the Enter, so the stopped probes can finish and the completion
    // box can appear.
    hosts.ReleaseAll();
  }
  ASSERT_TRUE(WaitForScanEnd(1));
  EXPECT_EQ(FocusOfTheDialog(), dialog->Control(kScanButtonId)) << "the focus is back on Scan";
  PressEnter();
  EXPECT_TRUE(exits.empty()) << "one more Enter ended the program";
  EXPECT_TRUE(dialog->isVisible());
  // That Enter pressed Scan: the next scan runs and ends the same way.
  ASSERT_TRUE(WaitForScanEnd(2));
  EXPECT_EQ(FocusOfTheDialog(), dialog->Control(kScanButtonId));
  EXPECT_TRUE(exits.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ScanFocusTest,
    ::testing::Values(FocusCase{"Finished", "198.18.1.10", "198.18.1.10", false},
                      FocusCase{"Stopped", "198.18.1.96", "198.18.1.99", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The static ARP list the same way: clicked with the mouse, its information
// box closed with Enter. A row outside the local subnet makes no entry, so
// the run touches no neighbour table.
TEST_F(FocusAfterRunTest, OneMoreEnterAfterTheStaticArpListDoesNotEndTheProgram) {
  StartDialog({kLan1});
  dialog->resultList->AppendRow({"1.", "203.0.113.5", "00-25-9E-01-00-05", "remote", "maker"});
  const auto runEnded = [&](int boxes) {
    return QTest::qWaitFor([&] { return boxesClosed >= boxes && Enabled(kStaticArpButtonId); }, 30000);
  };
  Click(kStaticArpButtonId);
  ASSERT_EQ(QApplication::focusWidget(), dialog->Control(kStaticArpButtonId));
  ASSERT_TRUE(runEnded(1));
  EXPECT_EQ(FocusOfTheDialog(), dialog->Control(kStaticArpButtonId)) << "the focus is back on the button";
  PressEnter();
  EXPECT_TRUE(exits.empty()) << "one more Enter ended the program";
  EXPECT_TRUE(dialog->isVisible());
  // That Enter pressed the button again: the next run ends the same way.
  ASSERT_TRUE(runEnded(2));
  EXPECT_EQ(FocusOfTheDialog(), dialog->Control(kStaticArpButtonId));
  EXPECT_TRUE(exits.empty());
}

class MainDialogDeathTest : public MainDialogFixture {};

TEST_F(MainDialogDeathTest, ExitEndsTheProcessWithCodeZero) {
  // The threadsafe style runs the death test in a new process that starts the test binary again,
  // because the process already runs threads besides the main one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the child the real process end is restored, so clicking Exit must end it with code 0;
  // _Exit(3) is reached only if the click returns.
  EXPECT_EXIT(
      {
        CMACDlg::ProcessExit() = savedExit;
        StartDialog({kLan1});
        Click(kExitButtonId);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MainDialogTest, ContextMenuOffersTheAboutItem) {
  StartDialog({kLan1});
  auto* menu = dialog->findChild<QMenu*>(QStringLiteral("systemMenu"));
  ASSERT_NE(menu, nullptr);
  // The menu holds exactly one item, the about entry with its accelerator.
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* about = menu->actions().first();
  EXPECT_EQ(about->text(), QStringLiteral("关于 Lantrova(&A)..."));
  // What the item opens: main_dialog_about_test.
}

}  // namespace
