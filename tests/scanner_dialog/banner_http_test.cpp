// The new-version check over real HTTP: a server of the test's own on
// 127.0.0.1 inside the lab's namespace serves the banner file's cases.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/http_get.h"
#include "scanner_dialog/banner_check.h"
#include "scanner_dialog/main_dialog.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"
#include "tests/scanner_dialog/banner_http_server.h"

using namespace scanner_dialog;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

const std::string kUserAgent =
    "IE 7 ? Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR 1.1.4322; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.30)";
constexpr const char* kBannerPath = "/dl/dlbanner.txt";

class BannerHttpTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    // Straight to the test's server, whatever the machine's proxy settings.
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      ::unsetenv(proxy);
    ASSERT_TRUE(server.Listening());
    // updateNote is global, so a note left by an earlier test would leak into this test's
    // expectations.
    updateNote.clear();
  }

  // One check with its standard output.
  int Check(const std::string& path, std::string* traces = nullptr) {
    testing::internal::CaptureStdout();
    const int result = CheckBanner(server.Url(path).c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    if (traces) *traces = out;
    return result;
  }

  BannerHttpServer server;
};

struct FileCase {
  const char* name;
  std::string body;
  int result;
  std::string note;
};

class BannerFileTest : public BannerHttpTest, public testing::WithParamInterface<FileCase> {};

TEST_P(BannerFileTest, GivesTheResultOfTheFilesMarker) {
  server.SetFile(kBannerPath, GetParam().body);
  EXPECT_EQ(Check(kBannerPath), GetParam().result);
  EXPECT_EQ(updateNote, GetParam().note);
}

// Same reading rules as the offline cases, now with the body served over HTTP. A note's LF and
// CRLF lines both come back joined with CRLF.
INSTANTIATE_TEST_SUITE_P(
    Files, BannerFileTest,
    testing::Values(
        FileCase{"OwnMarkerBesideAnAnnouncement", "lorvexscannerV20190101start新end\r\nlorvexscannerV20170901startend\r\n", 0, ""},
        FileCase{"OlderKnownMarker", "lorvexscannerV20170609start", 0, ""},
        FileCase{"LaterDate", "lorvexscannerV20180301start更快的扫描end\r\n", 1, "更快的扫描"},
        FileCase{"EarlierDate", "lorvexscannerV20150101startoldend", 1, "old"},
        FileCase{"BackendCutAfterBack", "lorvexscannerV20180301startbackend rewrittenend", 1, "back"},
        FileCase{"MissingEnd", "lorvexscannerV20180301start 没有结尾\r\n", 2, ""},
        FileCase{"PrefixAlone", "lorvexscannerV2", 2, ""},
        FileCase{"MultiLineNote", "lorvexscannerV20180301start一\r\n二\n三end", 1, "一\r\n二\r\n三"},
        FileCase{"EmptyFile", "", 2, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The check makes two requests for the same file: the first without a User-Agent and the second
// with kUserAgent. It prints the body with its trailing white space and blank lines gone, followed
// by one line for each known marker found.
TEST_F(BannerHttpTest, TwoRequestsTheSecondWithTheAgentTextAndTheTracesOnStandardOutput) {
  server.SetFile(kBannerPath, "banner\r\nlorvexscannerV20170609start lorvexscannerV20170901start  \r\n\r\n");
  std::string traces;
  EXPECT_EQ(Check(kBannerPath, &traces), 0);
  EXPECT_EQ(traces,
            "banner\r\nlorvexscannerV20170609start lorvexscannerV20170901start\n"
            "find old string\nfind upGradeString\n");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, kBannerPath);
  EXPECT_EQ(requests[0].userAgent, std::nullopt);
  EXPECT_EQ(requests[1].path, kBannerPath);
  EXPECT_EQ(requests[1].userAgent, kUserAgent);
}

struct FailureCase {
  const char* name;
  std::string path;
};

class BannerFailureTest : public BannerHttpTest, public testing::WithParamInterface<FailureCase> {};

// The path is added to the server's own address. Every case here must return -1, print nothing and
// leave updateNote empty.
TEST_P(BannerFailureTest, GivesMinusOneWithoutATrace) {
  std::string traces;
  EXPECT_EQ(Check(GetParam().path, &traces), -1);
  EXPECT_EQ(traces, "");
  EXPECT_EQ(updateNote, "");
}

INSTANTIATE_TEST_SUITE_P(Failures, BannerFailureTest,
                         testing::Values(FailureCase{"NotFound", "/dl/none.txt"},
                                         FailureCase{"DeclaredBodyOverTheCap", "/huge"},
                                         FailureCase{"RedirectLoop", "/loop"},
                                         FailureCase{"RedirectToFtp", "/to-ftp"},
                                         FailureCase{"NoServer", ":1/dl/dlbanner.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// /endless keeps sending, so only the body cap can end the check in well under half the total
// timeout.
TEST_F(BannerHttpTest, ABodyThatNeverEndsIsCutAtTheCapNotAtTheTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Check("/endless"), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, platform::kSmallFileLimits.totalTimeout / 2);
}

// /silent answers nothing, so the check lasts about the total timeout, with one second of slack
// below it. The second request is never made.
TEST_F(BannerHttpTest, AServerThatNeverAnswersEndsTheCheckAtTheTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Check("/silent"), -1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, platform::kSmallFileLimits.totalTimeout - std::chrono::seconds(1));
  EXPECT_LT(took, platform::kSmallFileLimits.totalTimeout * 2);
  EXPECT_EQ(server.Requests().size(), 1u) << "the main request follows only an answer";
}

TEST_F(BannerHttpTest, ARedirectToTheFileIsFollowed) {
  server.SetFile(kBannerPath, "lorvexscannerV20180301startnewend");
  EXPECT_EQ(Check("/moved"), 1);
  EXPECT_EQ(updateNote, "new");
}

// A body of exactly maxBodyBytes is accepted and one byte more gives -1. HttpReach still returns 0
// for the oversized body and for a 404, since both are answers.
TEST_F(BannerHttpTest, TheBodyCapAdmitsItsSizeAndNoMore) {
  const size_t cap = platform::kSmallFileLimits.maxBodyBytes;
  server.SetFile("/at-cap", std::string(cap, 'a'));
  server.SetFile("/over-cap", std::string(cap + 1, 'a'));
  platform::HttpResponse response;
  ASSERT_EQ(platform::HttpGet(server.Url("/at-cap"), "", platform::kSmallFileLimits, &response), 0);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body.size(), cap);
  EXPECT_EQ(platform::HttpGet(server.Url("/over-cap"), "", platform::kSmallFileLimits, &response), -1);
  EXPECT_EQ(platform::HttpReach(server.Url("/over-cap"), platform::kSmallFileLimits), 0);
  EXPECT_EQ(platform::HttpReach(server.Url("/dl/none.txt"), platform::kSmallFileLimits), 0) << "a 404 is an answer";
}

class CountingClock {
 public:
  // The third sleep returns false, giving sleeps of 3000, 1800000 and 1800000 with two checks
  // between them.
  bool SleepMs(uint32_t ms) {
    sleeps.push_back(ms);
    return sleeps.size() < 3;
  }
  std::vector<uint32_t> sleeps;
};

// Each check makes both requests, because a 404 is still an answer. Two checks therefore give four
// requests and two -1 traces.
TEST_F(BannerHttpTest, A404IsTracedAndTriedAgainHalfAnHourLater) {
  CountingClock clock;
  BannerCollaborators with;
  const std::string url = server.Url("/dl/none.txt");
  with.check = [&url](const char*) { return CheckBanner(url.c_str()); };
  with.askYesNo = [](const std::string&) { return false; };
  with.open = [](const std::string&) {};
  with.wait = [&clock](uint32_t ms) { return clock.SleepMs(ms); };
  testing::internal::CaptureStdout();
  BannerThread(with);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "open privateUpGradeBannerUrl error, ret = -1!\nopen privateUpGradeBannerUrl error, ret = -1!\n");
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{3000, 1800000, 1800000}));
  EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(BannerHttpTest, TheProcessEndsAtOnceWhileARequestWaits) {
  // The threadsafe style runs the statement in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto start = std::chrono::steady_clock::now();
  // The child starts a check on /silent and waits until the server has its request. It then calls
  // what CMACDlg::ProcessExit() returns with 0, and that must exit with code 0 while the request
  // is still pending.
  EXPECT_EXIT(
      {
        const std::string url = server.Url("/silent");
        std::thread([url] { CheckBanner(url.c_str()); }).detach();
        server.WaitForRequests(1, std::chrono::seconds(10));
        CMACDlg::ProcessExit()(0);
      },
      testing::ExitedWithCode(0), "");
  // The exit must not wait for the pending request's timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, platform::kSmallFileLimits.totalTimeout / 2);
}

}  // namespace
