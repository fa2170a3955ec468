/*
 * Checks OpenWithDesktop, Launch and CaptureOutput by putting shell scripts first in PATH inside a
 * fresh temporary directory, then watching what those scripts record and how they end. SetUp
 * builds the directory and an xdg-open script that writes its pid and its arguments to the file
 * named by OPEN_URL_RECORD. It then points PATH and the working directory at the temporary
 * directory. TearDown puts both back and deletes the directory. The target cases check that each
 * target reaches the handler as exactly one unaltered argument. The other tests check reaping,
 * spawn errors, exit status within a wait, and that CaptureOutput leaves its output alone on
 * failure.
 */
#include "platform/desktop/open_url.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/row_printing.h"

namespace platform {
namespace {

// Expanded here, in the same anonymous namespace as TargetCase and StatusCase, so GoogleTest
// prints each failing row by its name.
PRINT_TABLE_ROWS_BY_NAME()

namespace fs = std::filesystem;

// A stand-in desktop handler first in PATH: it writes its pid and then each
// argument on a line of its own into $OPEN_URL_RECORD, and ends.
class OpenWithDesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X's in place, so the pattern must be a writable array; dir_ is read
    // from it only after the call succeeded.
    char pattern[] = "/tmp/lantrova-open-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "bin");
    const fs::path handler = dir_ / "bin" / "xdg-open";
    // The record goes to a .tmp file and is renamed within one directory, so WaitForRecord, which
    // polls for the final name, never reads a half-written file; $$ is the script's own pid.
    std::ofstream(handler) << "#!/bin/sh\n"
                              "{ echo \"$$\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$OPEN_URL_RECORD.tmp\"\n"
                              "mv \"$OPEN_URL_RECORD.tmp\" \"$OPEN_URL_RECORD\"\n";
    // Without the execute bit, the exec through PATH would fail and no record would appear.
    fs::permissions(handler, fs::perms::owner_all);
    // getenv returns null when PATH is unset, hence the empty fallback; the new PATH puts bin
    // ahead of the old one so these scripts win over any installed program of the same name.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
    ::setenv("OPEN_URL_RECORD", (dir_ / "record").c_str(), 1);
    // The handler runs here: a shell that ran the targets' commands would
    // leave its files here.
    oldDir_ = fs::current_path();
    // With the working directory in dir_, any file a shell makes from a target's text lands where
    // HandlerGetsTheTargetAsOneArgument looks for it.
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(oldDir_);
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("OPEN_URL_RECORD");
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The handler's record, once it has written it: pid, then the arguments.
  std::vector<std::string> WaitForRecord() const {
    // The handler may still be running when OpenWithDesktop returns, so this polls every 10 ms for
    // up to 10 s; after the deadline the file fails to open and the empty vector makes the size
    // checks fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(dir_ / "record") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "record");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // A further stand-in program first in PATH, with the shell text given.
  void AddProgram(const std::string& name, const std::string& body) const {
    // Placed in the same bin directory, so it is found first on PATH; calling again with the same
    // name overwrites the script.
    const fs::path program = dir_ / "bin" / name;
    std::ofstream(program) << "#!/bin/sh\n" << body;
    fs::permissions(program, fs::perms::owner_all);
  }

  fs::path dir_;
  fs::path oldDir_;
  std::string oldPath_;
};

struct TargetCase {
  const char* name;
  std::string target;
};

class OpenTargetTest : public OpenWithDesktopTest, public testing::WithParamInterface<TargetCase> {};

TEST_P(OpenTargetTest, HandlerGetsTheTargetAsOneArgument) {
  // Two lines means the pid plus exactly one argument; a target split at spaces or quotes would
  // give more.
  ASSERT_EQ(OpenWithDesktop(GetParam().target), 0);
  const auto record = WaitForRecord();
  ASSERT_EQ(record.size(), 2u) << "the handler must see exactly one argument";
  EXPECT_EQ(record[1], GetParam().target);
  // The ShellMetacharacters target names `touch pwned` in three shell syntaxes, so any shell
  // reading it would leave dir_/pwned behind.
  EXPECT_FALSE(fs::exists(dir_ / "pwned")) << "a shell interpreted the target";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, OpenTargetTest,
    testing::Values(TargetCase{"WebAddress", "http://www.lantrova.example/download.htm"},
                    TargetCase{"MailLink", "mailto:bugs@lantrova.example?subject=Lantrova 3.5"},
                    TargetCase{"ShellMetacharacters", "http://a.example/?q=1&r=$(touch pwned);touch pwned|`touch pwned`"},
                    TargetCase{"QuotesAndSpaces", "http://a.example/it's \"quoted\" here"},
                    TargetCase{"NonAscii", "http://a.example/局域网扫描"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unwaited child stays in /proc under its pid after it exits, so the pid's /proc entry must
// vanish within 10 s.
TEST_F(OpenWithDesktopTest, HandlerIsReapedWhenItEnds) {
  ASSERT_EQ(OpenWithDesktop("http://www.lantrova.example/"), 0);
  const auto record = WaitForRecord();
  ASSERT_FALSE(record.empty());
  const fs::path proc = fs::path("/proc") / record[0];
  // An unreaped child stays in /proc as a zombie.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(proc)) << "the handler was left a zombie";
}

// PATH naming a directory that does not exist leaves xdg-open unfindable; TearDown restores PATH
// afterwards.
TEST_F(OpenWithDesktopTest, MissingHandlerGivesItsError) {
  ::setenv("PATH", (dir_ / "nothing-here").c_str(), 1);
  EXPECT_EQ(OpenWithDesktop("http://www.lantrova.example/"), ENOENT);
}

// The last three fields are compared with LaunchResult's fields of the same names; a program that
// did not exit normally is expected to report status 0.
struct StatusCase {
  const char* name;
  std::string script;
  bool ended;
  bool exitedNormally;
  int exitStatus;
};

class LaunchStatusTest : public OpenWithDesktopTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(LaunchStatusTest, ReportsHowTheProgramEndedWithinTheWait) {
  AddProgram("opener", GetParam().script);
  const LaunchResult result = Launch({"opener", "http://www.lantrova.example/"}, std::chrono::seconds(10));
  EXPECT_EQ(result.spawnError, 0);
  EXPECT_EQ(result.ended, GetParam().ended);
  EXPECT_EQ(result.exitedNormally, GetParam().exitedNormally);
  EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
}

// kill -9 $$ makes the shell kill itself with SIGKILL, so it ends without exiting normally; the
// exit 4 case's status must come back as it is.
INSTANTIATE_TEST_SUITE_P(Endings, LaunchStatusTest,
                         testing::Values(StatusCase{"Success", "exit 0\n", true, true, 0},
                                         StatusCase{"NoHandler", "exit 4\n", true, true, 4},
                                         StatusCase{"Killed", "kill -9 $$\n", true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// sleep 5 outlasts the 200 ms wait; the 4 s bound shows Launch returned after its wait instead of
// waiting for the program's end.
TEST_F(OpenWithDesktopTest, AProgramStillRunningAfterTheWaitCountsAsNotEnded) {
  AddProgram("opener", "sleep 5\n");
  const auto before = std::chrono::steady_clock::now();
  const LaunchResult result = Launch({"opener"}, std::chrono::milliseconds(200));
  EXPECT_EQ(result.spawnError, 0);
  EXPECT_FALSE(result.ended);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4)) << "waited for the program's end";
}

TEST_F(OpenWithDesktopTest, LaunchOfAMissingProgramGivesItsError) {
  // ENOENT for a program not on PATH and EINVAL for an empty argument list tell the two failures
  // apart.
  EXPECT_EQ(Launch({"no-such-opener-here"}, std::chrono::seconds(1)).spawnError, ENOENT);
  EXPECT_EQ(Launch({}, std::chrono::seconds(1)).spawnError, EINVAL);
}

TEST_F(OpenWithDesktopTest, CaptureOutputTakesWhatASuccessfulProgramWrote) {
  AddProgram("answer", "printf 'firefox-esr.desktop\\n'\n");
  std::string output;
  ASSERT_TRUE(CaptureOutput({"answer"}, 4096, std::chrono::seconds(10), &output));
  EXPECT_EQ(output, "firefox-esr.desktop\n");
}

TEST_F(OpenWithDesktopTest, CaptureOutputRefusesFailuresFloodsAndHangs) {
  // Seeded so the last check shows that no failure wrote into it: not the exit 3 program's
  // "partial" line, not the endless output of yes past the 4096-byte limit, not the sleep
  // outlasting 200 ms, not a program that cannot start.
  std::string output = "unchanged";
  AddProgram("fails", "echo partial; exit 3\n");
  EXPECT_FALSE(CaptureOutput({"fails"}, 4096, std::chrono::seconds(10), &output));
  AddProgram("floods", "yes\n");
  EXPECT_FALSE(CaptureOutput({"floods"}, 4096, std::chrono::seconds(10), &output));
  AddProgram("hangs", "sleep 5\n");
  EXPECT_FALSE(CaptureOutput({"hangs"}, 4096, std::chrono::milliseconds(200), &output));
  EXPECT_FALSE(CaptureOutput({"no-such-program-here"}, 4096, std::chrono::seconds(1), &output));
  EXPECT_EQ(output, "unchanged");
}

}  // namespace
}  // namespace platform
