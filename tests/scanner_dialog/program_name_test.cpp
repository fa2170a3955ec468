// The real program takes its name (message-box caption, profile file) from
// the name it was started under, also through a symbolic link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <ostream>
#include <string>

#include "tests/scanner_dialog/dialog_test_env.h"
#include "tests/ui_common/run_program.h"

namespace {

struct NameCase {
  const char* label;
  const char* startedAs;  // nullptr: the program file itself
  const char* name;       // the name without its extension
};

// Test names show the row name, not the bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class ProgramName : public testing::TestWithParam<NameCase> {};

TEST_P(ProgramName, CaptionAndProfileTakeTheNameItWasStartedUnder) {
  const NameCase& c = GetParam();
  const QString dir = TestHomeDirectory() + QStringLiteral("/names-") + QString::fromLatin1(c.label);
  ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/run")));
  std::string path = LANTROVA_BINARY;
  const std::string name = c.name;
  if (c.startedAs != nullptr) {
    path = (dir + QStringLiteral("/")).toStdString() + c.startedAs;
    ASSERT_TRUE(QFile::link(QStringLiteral(LANTROVA_BINARY), QString::fromStdString(path)));
  }
  const std::string preload = std::string("LD_PRELOAD=") + LANTROVA_NAMES_DRIVER;

  // Alone: the dialog opens with the profile named after this copy.
  const test_support::ProgramRun alone = test_support::RunProgram({path}, {preload}, std::chrono::seconds(60));
  EXPECT_TRUE(alone.exited && alone.exitCode == 0) << alone.errors;
  const std::string profile = TestHomeDirectory().toStdString() + "/config/应用程序向导生成的本地应用程序/" + name + ".ini";
  EXPECT_NE(alone.errors.find("profile: " + profile + "\n"), std::string::npos) << alone.errors;

  // While another instance holds the lock: the refusal box has this copy's
  // name as its caption.
  const std::string runtimeDir = (dir + QStringLiteral("/run")).toStdString();
  const int lock = ::open((runtimeDir + "/Lantrova.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const test_support::ProgramRun second =
      test_support::RunProgram({path}, {preload, "XDG_RUNTIME_DIR=" + runtimeDir}, std::chrono::seconds(60));
  ::close(lock);
  EXPECT_TRUE(second.exited && second.exitCode == 0) << second.errors;
  EXPECT_NE(second.errors.find("box: " + name + " | Lantrova已运行！\n"), std::string::npos) << second.errors;
}

INSTANTIATE_TEST_SUITE_P(Copies, ProgramName,
                         testing::Values(NameCase{"ProgramFile", nullptr, "Lantrova"},
                                         NameCase{"SymbolicLink", "LinkedCopy", "LinkedCopy"},
                                         NameCase{"LinkWithExtension", "Scanner.v2", "Scanner"}),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
