// Reading a handler's Exec line and building the command that opens a link
// with it.
#include "platform/desktop/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/row_printing.h"

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

using Argv = std::vector<std::string>;
// Byte budget handed to BuildHandlerCommand; the whole command line plus its terminator must fit
// in it, as the last test of this file works out.
constexpr size_t kBuffer = 1380;
// The link appended as the last argument in every row; its query holds '?', '&' and percent signs,
// which must reach the handler unchanged and never count as field codes.
const std::string kTarget = "mailto:bugs@lantrova.example?subject=LantrovaBug&body=Bug detail：%0D%0A";

// Only the plain Exec key of the [Desktop Entry] group counts; the action group before it, the
// localized Exec[de] key and the [Other] group after it are passed over.
TEST(DesktopEntryExec, TakesExecOfTheDesktopEntryGroupWithEscapesResolved) {
  const std::string file =
      "# comment\n"
      "[Desktop Action new-window]\n"
      "Exec=browser --new-window %u\n"
      "[Desktop Entry]\r\n"
      "Name=Browser\r\n"
      "Exec[de]=falsch\n"
      "Exec = /opt/my\\sbrowser/run \"a\\\\\\\\b\" %U \r\n"
      "[Other]\n"
      "Exec=other\n";
  // Spaces around '=' and the trailing space and CR are dropped, "\s" becomes a space, and each
  // escaped backslash pair collapses, so the four backslashes in the file leave two.
  EXPECT_EQ(DesktopEntryExec(file), std::optional<std::string>("/opt/my browser/run \"a\\\\b\" %U"));
  EXPECT_EQ(DesktopEntryExec("[Desktop Entry]\nName=No command\n"), std::nullopt);
  EXPECT_EQ(DesktopEntryExec("Exec=outside any group\n"), std::nullopt);
}

// quoted is true only where the whole word was one quoted string; the QuoteInsideAWord row keeps
// false for a word that merely contains quotes.
struct SplitCase {
  const char* name;
  std::string exec;
  std::vector<ExecWord> words;
};

class SplitExecTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitExecTest, SplitsByTheQuotingRules) {
  const auto words = SplitExec(GetParam().exec);
  ASSERT_TRUE(words.has_value());
  // Sizes are asserted first so the index loop below never runs past the expected words.
  ASSERT_EQ(words->size(), GetParam().words.size());
  for (size_t i = 0; i < words->size(); ++i) {
    EXPECT_EQ((*words)[i].text, GetParam().words[i].text) << i;
    EXPECT_EQ((*words)[i].quoted, GetParam().words[i].quoted) << i;
  }
}

// In EscapesInsideQuotes a backslash inside quotes escapes only a quote, a backtick, a dollar sign
// or itself; before any other character, such as f, it stays.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitExecTest,
    testing::Values(
        SplitCase{"PlainWords", "firefox-esr  %u", {{"firefox-esr", false}, {"%u", false}}},
        SplitCase{"QuotedPlaceholder", "browser \"%1\"", {{"browser", false}, {"%1", true}}},
        SplitCase{"QuotedPathWithSpaces", "\"/opt/my browser/run\" -x", {{"/opt/my browser/run", true}, {"-x", false}}},
        SplitCase{"EscapesInsideQuotes", R"(sh "a\"b\`c\$d\\e\f")", {{"sh", false}, {"a\"b`c$d\\e\\f", true}}},
        SplitCase{"QuoteInsideAWord", "run --url=\"%u\"", {{"run", false}, {"--url=%u", false}}},
        SplitCase{"EmptyQuoted", "run \"\" x", {{"run", false}, {"", true}, {"x", false}}},
        SplitCase{"NoWords", "   ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitExec, AnOpenQuoteIsNoCommand) {
  EXPECT_EQ(SplitExec("browser \"%u"), std::nullopt);
  // Here the backslash escapes the closing quote, so the quote is still open at the end.
  EXPECT_EQ(SplitExec("browser \"a\\\""), std::nullopt);
}

struct CommandCase {
  const char* name;
  std::string exec;
  // nullopt means no command may be built at all.
  std::optional<Argv> command;  // the target is appended to these
};

class BuildHandlerCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(BuildHandlerCommandTest, CutsAtThePlaceholderAndAppendsTheTarget) {
  const auto words = SplitExec(GetParam().exec);
  ASSERT_TRUE(words.has_value());
  std::optional<Argv> expected = GetParam().command;
  // The target is appended only when a command is expected, so nullopt rows compare against
  // nullopt.
  if (expected) expected->push_back(kTarget);
  EXPECT_EQ(BuildHandlerCommand(*words, kTarget, kBuffer), expected);
}

// Words from the placeholder on are dropped and a word holding it keeps only the text before it;
// "%%" gives one percent sign, other field codes vanish, and nothing is built when no program word
// is left.
INSTANTIATE_TEST_SUITE_P(
    Handlers, BuildHandlerCommandTest,
    testing::Values(
        CommandCase{"PlaceholderInQuotes", "\"C:/Program Files/IE/iexplore.exe\" -nohome \"%1\"",
                    Argv{"C:/Program Files/IE/iexplore.exe", "-nohome"}},
        CommandCase{"DesktopPlaceholder", "/usr/lib/firefox-esr/firefox-esr %u", Argv{"/usr/lib/firefox-esr/firefox-esr"}},
        CommandCase{"NoPlaceholder", "chromium --incognito", Argv{"chromium", "--incognito"}},
        CommandCase{"FurtherArgumentsGo", "browser %U --new-window --profile x", Argv{"browser"}},
        CommandCase{"QuotedBeatsAnEarlierBarePlaceholder", "browser --a=%1 \"%1\" --b", Argv{"browser", "--a="}},
        CommandCase{"PlaceholderInsideAWordKeepsItsHead", "browser --url=%u --new", Argv{"browser", "--url="}},
        CommandCase{"PercentLiteralIsNoPlaceholder", "browser --zoom=100%% %f", Argv{"browser", "--zoom=100%"}},
        CommandCase{"OtherFieldCodesGo", "browser %i --class=x%c %u", Argv{"browser", "--class=x"}},
        CommandCase{"PlaceholderFirstLeavesNoProgram", "%u browser", std::nullopt},
        CommandCase{"EmptyCommand", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildHandlerCommand, TheTargetStaysOneArgumentWhateverItHolds) {
  const std::string hostile = "http://a.example/ \"; rm -rf ~; %u $(id)";
  const auto command = BuildHandlerCommand(*SplitExec("browser %u"), hostile, kBuffer);
  // Quotes, semicolons, a "%u" and "$(id)" inside the target stay one unchanged argument and are
  // not expanded.
  EXPECT_EQ(command, (Argv{"browser", hostile}));
}

TEST(BuildHandlerCommand, ALineThatWouldNotFitIsNeverBuilt) {
  const std::vector<ExecWord> words = *SplitExec("browser --flag %u");
  // "browser --flag " takes 15 bytes and the terminator one: the target may
  // take the rest of the buffer, and not a byte more.
  const std::string fits(kBuffer - 16, 'x');
  // fits is 1380 - 16 = 1364 bytes: 15 + 1364 + 1 fills the buffer exactly.
  EXPECT_EQ(BuildHandlerCommand(words, fits, kBuffer), (Argv{"browser", "--flag", fits}));
  EXPECT_EQ(BuildHandlerCommand(words, fits + "x", kBuffer), std::nullopt);
  // A target far over the budget also gives nullopt, never a shortened command.
  EXPECT_EQ(BuildHandlerCommand(words, std::string(100000, 'x'), kBuffer), std::nullopt);
}

}  // namespace
}  // namespace platform
