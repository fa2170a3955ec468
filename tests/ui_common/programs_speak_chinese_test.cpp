// Both real programs load Qt's Chinese texts for its standard dialogs under
// an English (C) locale. A preloaded probe prints the buttons of a Yes/No
// question from inside each program. Lantrova looks at the machine's
// interfaces when it starts, so this runs inside the lab.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/ui_common/run_program.h"

namespace {

using namespace std::chrono_literals;

struct ProgramCase {
  const char* name;
  const char* binary;
};

void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class ProgramsSpeakChinese : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramsSpeakChinese, StandardDialogButtonsUnderTheCLocale) {
  QTemporaryDir home;
  const std::string homePath = home.path().toStdString();
  const test_support::ProgramRun run = test_support::RunProgram(
      {GetParam().binary},
      {std::string("LD_PRELOAD=") + LANTROVA_QT_TEXT_PROBE, "LC_ALL=C", "LANG=C", "LANGUAGE=",
       "QT_QPA_PLATFORM=offscreen", "HOME=" + homePath, "XDG_RUNTIME_DIR=" + homePath,
       "XDG_CONFIG_HOME=" + homePath},
      60s);
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.exited) << run.errors;
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("yes=是(&Y)\n"), std::string::npos) << run.output << run.errors;
  EXPECT_NE(run.output.find("no=否(&N)\n"), std::string::npos) << run.output << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramsSpeakChinese,
                         testing::Values(ProgramCase{"Lantrova", LANTROVA_BINARY},
                                         ProgramCase{"Lantrova005", LANTROVA005_BINARY}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
