// The banner file's reading and the banner thread's rounds, without a
// network: the thread runs on fake checks, a fake box and a fake clock.
#include "scanner_dialog/banner_check.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "scanner_dialog/app_settings.h"
#include "tests/platform/row_printing.h"

using namespace scanner_dialog;

namespace {

// Each case gives ReadBannerText a file body and expects a result and a note. Result 0 comes when
// a marker dated 20170901 or 20170609 appears anywhere, even next to another announcement. Result
// 1 comes when a marker with another date is followed by "start" and then an "end". Result 2
// covers every other case.
PRINT_TABLE_ROWS_BY_NAME()

struct ReadingCase {
  const char* name;
  std::string body;
  int result;
  std::string note;
};

class BannerReadingTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(BannerReadingTest, GivesResultAndNote) {
  const BannerReading reading = ReadBannerText(GetParam().body);
  EXPECT_EQ(reading.result, GetParam().result);
  EXPECT_EQ(reading.note, GetParam().note);
}

// The note is the text from just after "start" up to the first "end" that follows it. So
// "startbackend fixesend" gives "back", and an "end" that comes before the marker is ignored. For
// the CRLF case, the lines are "...start", "一", "二", "end" and a trailing empty one. Joined with
// CRLF, they leave the note "\r\n一\r\n二\r\n".
INSTANTIATE_TEST_SUITE_P(
    Banners, BannerReadingTest,
    testing::Values(
        ReadingCase{"OwnMarker", "lorvexscannerV20170901start修复若干问题end\n", 0, ""},
        ReadingCase{"OlderKnownMarker", "lorvexscannerV20170609startend", 0, ""},
        ReadingCase{"OwnMarkerBesideAnotherAnnouncement",
                    "lorvexscannerV20180101start新功能end\nlorvexscannerV20170901startend\n", 0, ""},
        ReadingCase{"OlderMarkerAfterAnotherAnnouncement",
                    "lorvexscannerV20190505start新功能end lorvexscannerV20170609start", 0, ""},
        ReadingCase{"LaterDateAnnounces", "banner\nlorvexscannerV20180315start支持IPv6end\n", 1, "支持IPv6"},
        ReadingCase{"EarlierDateAnnounces", "lorvexscannerV20160101startolderend", 1, "older"},
        ReadingCase{"NoteEndsAtTheFirstEndInAWord", "lorvexscannerV20180101startbackend fixesend", 1, "back"},
        ReadingCase{"EmptyNote", "lorvexscannerV20180101startend", 1, ""},
        ReadingCase{"EndBeforeStartDoesNotCount", "endlorvexscannerV20180101start新end", 1, "新"},
        ReadingCase{"MissingEnd", "lorvexscannerV20180101start 说明没有结尾\n", 2, ""},
        ReadingCase{"PrefixAlone", "lorvexscannerV2\n", 2, ""},
        ReadingCase{"StartBeforePrefixOnly", "start lorvexscannerV2 end", 2, ""},
        ReadingCase{"NoMarker", "<html>404</html>", 2, ""},
        ReadingCase{"EmptyFile", "", 2, ""},
        ReadingCase{"MultiLineNoteWithLfEnds", "lorvexscannerV20180101start第一行\n第二行\n第三行end", 1,
                    "第一行\r\n第二行\r\n第三行"},
        ReadingCase{"MultiLineNoteWithCrLfEnds", "lorvexscannerV20180101start\r\n一\r\n二\r\nend\r\n", 1,
                    "\r\n一\r\n二\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines split on LF are joined with CRLF. White space at the end of the text is dropped, blank
// last lines included. "c  \n\n \t\r\n" therefore ends the text at "c". A lone CR is not a line
// break.
TEST(BannerReading, LinesAreJoinedWithCrLfAndTrailingWhiteSpaceGoes) {
  EXPECT_EQ(ReadBannerText("a\nb\r\nc  \n\n \t\r\n").text, "a\r\nb\r\nc");
  EXPECT_EQ(ReadBannerText("last line without end").text, "last line without end");
  // A carriage return inside a line is the line's own.
  EXPECT_EQ(ReadBannerText("x\ry\n z").text, "x\ry\r\n z");
}

// A marker counts only with "start" right after its date. The space in "20170901 start" leaves
// both flags false.
TEST(BannerReading, TellsWhichKnownMarkersItFound) {
  const BannerReading both = ReadBannerText("lorvexscannerV20170609start lorvexscannerV20170901start");
  EXPECT_TRUE(both.oldMarker);
  EXPECT_TRUE(both.currentMarker);
  const BannerReading none = ReadBannerText("lorvexscannerV20170901 start");
  EXPECT_FALSE(none.oldMarker);
  EXPECT_FALSE(none.currentMarker);
}

// The note sits between two fixed question lines, followed by CRLF. It is not trimmed.
TEST(BannerQuestion, CarriesTheNoteBetweenTheFixedLines) {
  EXPECT_EQ(UpdateQuestionText("修复\r\n加速"),
            "软件有新版本了！\r\n新版本更新内容：\r\n修复\r\n加速\r\n"
            "是否下载最新版本，“是”会跳转到下载页面，“否”后续会有提示更新");
}

// Sleeps are recorded, never taken; after `rounds` sleeps the thread ends.
class CountingClock {
 public:
  explicit CountingClock(size_t rounds) : rounds_(rounds) {}
  // This returns false on the rounds-th sleep. With rounds 3, the first two sleeps go on and the
  // third ends the thread.
  bool SleepMs(uint32_t ms) {
    sleeps.push_back(ms);
    return sleeps.size() < rounds_;
  }
  std::vector<uint32_t> sleeps;

 private:
  size_t rounds_;
};

// Each fake round scripts one call of check.
struct FakeRound {
  int result;
  std::string note;    // the note a result of 1 leaves in updateNote
  bool answerYes = false;
  // When set, the check throws instead of returning a result.
  bool throws = false;
};

// Runs the thread body on this thread over the given rounds.
struct ThreadRun {
  // The check addresses, the question texts, the opened targets and the sleep lengths are kept in
  // call order, plus everything the thread printed.
  std::vector<std::string> urls;
  std::vector<std::string> questions;
  std::vector<std::string> opened;
  std::vector<uint32_t> sleeps;
  std::string traces;
};

// The clock allows rounds.size() + 1 sleeps: the first sleep, then one sleep after each check.
// With 3 rounds, the sequence is sleep, check, sleep, check, sleep, check, sleep, and the fourth
// sleep ends the thread. So each round is checked exactly once.
ThreadRun RunBannerThread(std::deque<FakeRound> rounds) {
  ThreadRun run;
  CountingClock clock(rounds.size() + 1);
  bool lastAnswer = false;
  BannerCollaborators with;
  with.check = [&](const char* url) {
    run.urls.push_back(url);
    FakeRound round = rounds.front();
    rounds.pop_front();
    if (round.throws) throw std::runtime_error("check failed");
    // The real check leaves its note in the global updateNote on a result of 1, so the fake does
    // the same.
    if (round.result == 1) updateNote = round.note;
    // askYesNo runs after the check that caused it, so it answers with that round's scripted
    // answer.
    lastAnswer = round.answerYes;
    return round.result;
  };
  with.askYesNo = [&](const std::string& text) {
    run.questions.push_back(text);
    return lastAnswer;
  };
  with.open = [&](const std::string& target) { run.opened.push_back(target); };
  with.wait = [&clock](uint32_t ms) { return clock.SleepMs(ms); };
  testing::internal::CaptureStdout();
  BannerThread(with);
  run.traces = testing::internal::GetCapturedStdout();
  run.sleeps = clock.sleeps;
  return run;
}

// The first wait is 3000 ms, and every later wait is 1800000 ms, half an hour. Results -1 and 2
// print an error trace with the result, while 0 prints the ok line.
TEST(BannerThread, FirstCheckAfterThreeSecondsThenEveryHalfHour) {
  const ThreadRun run = RunBannerThread({{-1, ""}, {2, ""}, {0, ""}});
  EXPECT_EQ(run.sleeps, (std::vector<uint32_t>{3000, 1800000, 1800000, 1800000}));
  EXPECT_EQ(run.urls, std::vector<std::string>(3, app_settings::bannerFileAddress));
  EXPECT_EQ(run.traces,
            "open privateUpGradeBannerUrl error, ret = -1!\n"
            "open privateUpGradeBannerUrl error, ret = 2!\n"
            "get privateUpGradeBannerUrl ok!\n");
  EXPECT_TRUE(run.questions.empty());
  EXPECT_TRUE(run.opened.empty());
}

// A result of 1 prints nothing. It asks with the note's question each time and opens the maker
// site only after a yes.
TEST(BannerThread, AnAnnouncementAsksEachTimeAndOpensTheSiteOnYesOnly) {
  const ThreadRun run = RunBannerThread({{1, "一", false}, {1, "二", true}, {1, "三", false}});
  ASSERT_EQ(run.questions.size(), 3u);
  EXPECT_EQ(run.questions[0], UpdateQuestionText("一"));
  EXPECT_EQ(run.questions[1], UpdateQuestionText("二"));
  EXPECT_EQ(run.opened, std::vector<std::string>{app_settings::makerSiteAddress});
  EXPECT_EQ(run.traces, "");
}

// The throw in the first round is caught inside the thread. Its checks go on, and the throw leaves
// no trace.
TEST(BannerThread, AFailingCheckNeverEndsTheThread) {
  const ThreadRun run = RunBannerThread({{0, "", false, true}, {-1, ""}, {1, "新", true}});
  EXPECT_EQ(run.urls.size(), 3u);
  EXPECT_EQ(run.opened, std::vector<std::string>{app_settings::makerSiteAddress});
  EXPECT_EQ(run.traces, "open privateUpGradeBannerUrl error, ret = -1!\n");
}

// With rounds 1, the very first sleep returns false, so the thread ends before any check.
TEST(BannerThread, AClockThatEndsAtOnceChecksNothing) {
  CountingClock clock(1);
  BannerCollaborators with;
  int checks = 0;
  with.check = [&](const char*) { return ++checks, 0; };
  with.wait = [&clock](uint32_t ms) { return clock.SleepMs(ms); };
  BannerThread(with);
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{3000});
}

}  // namespace
