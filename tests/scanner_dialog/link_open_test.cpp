// Opening a link: xdg-open first, the desktop's text/html handler when it
// fails, the result codes and their texts. The desktop is a recording fake.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "scanner_dialog/desktop_opener.h"
#include "tests/platform/row_printing.h"
#include "tests/scanner_dialog/fake_desktop.h"

using namespace scanner_dialog;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

using Argv = FakeDesktop::Argv;
// A mailto target with a query string, percent escapes and a non-ASCII character, so that the
// tests see it reach each launched program as one unchanged argument.
const std::string kMail = "mailto:bugs@lantrova.example?subject=LantrovaBug&body=Bug detail：%0D%0A";

// One launch outcome and the result code that OpenerResultCode must give for it.
struct CodeCase {
  const char* name;
  platform::LaunchResult launch;
  int code;
};

class OpenerResultCodeTest : public testing::TestWithParam<CodeCase> {};

// Exit 0 and a launch still handing over both count as opened. Exits 1 and 3 give 27, exit 2 gives
// 2, and exit 4, any other status or a signal give 31. A start that failed maps its errno: ENOENT
// to 2, EACCES to 5, ENOMEM to 8, ENOEXEC to 11 and EAGAIN to 0.
TEST_P(OpenerResultCodeTest, MapsTheLaunchOntoACode) { EXPECT_EQ(OpenerResultCode(GetParam().launch), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(
    Launches, OpenerResultCodeTest,
    testing::Values(CodeCase{"Opened", FakeDesktop::Exited(0), kLinkOpened},
                    CodeCase{"StillHandingOver", platform::LaunchResult{}, kLinkOpened},
                    CodeCase{"BadCommandLine", FakeDesktop::Exited(1), 27},
                    CodeCase{"NoSuchFile", FakeDesktop::Exited(2), 2},
                    CodeCase{"ToolMissing", FakeDesktop::Exited(3), 27},
                    CodeCase{"ActionFailed", FakeDesktop::Exited(4), 31},
                    CodeCase{"OtherStatus", FakeDesktop::Exited(77), 31},
                    CodeCase{"KilledBySignal", platform::LaunchResult{0, true, false, 0}, 31},
                    CodeCase{"OpenerNotInstalled", FakeDesktop::NotStarted(ENOENT), 2},
                    CodeCase{"OpenerNotAllowed", FakeDesktop::NotStarted(EACCES), 5},
                    CodeCase{"NoMemory", FakeDesktop::NotStarted(ENOMEM), 8},
                    CodeCase{"NoProcesses", FakeDesktop::NotStarted(EAGAIN), 0},
                    CodeCase{"NotAProgram", FakeDesktop::NotStarted(ENOEXEC), 11}),
    [](const auto& info) { return std::string(info.param.name); });

// xdg-open is awaited with a positive timeout, and when it exits with 0 the text/html handler is
// never looked up; here the result only has to exceed 32.
TEST(OpenLinkTarget, XdgOpenThatOpensIsAllAndItsVerdictIsAwaited) {
  FakeDesktop desktop;
  desktop.results = {FakeDesktop::Exited(0)};
  desktop.htmlHandlerExec = "browser %u";
  EXPECT_GT(OpenLinkTarget(kMail), 32);
  EXPECT_EQ(desktop.Launched(), (std::vector<Argv>{{"xdg-open", kMail}}));
  EXPECT_GT(desktop.Waits().at(0).count(), 0);
  EXPECT_EQ(desktop.HandlerQueries(), 0);
}

// Per case: the handler's Exec line, how its start goes, the command expected after xdg-open, and
// the code returned.
struct FallbackCase {
  const char* name;
  std::optional<std::string> exec;  // the text/html handler's Exec line
  platform::LaunchResult handlerStart;
  std::optional<Argv> handlerCommand;  // nullopt: nothing is started after xdg-open
  int code;
};

class OpenLinkFallbackTest : public testing::TestWithParam<FallbackCase> {};

TEST_P(OpenLinkFallbackTest, RunsTheHtmlHandlerWhenXdgOpenFails) {
  FakeDesktop desktop;
  // xdg-open exits with 4, so every case goes on to the handler, and the second scripted result is
  // the handler's start.
  desktop.results = {FakeDesktop::Exited(4), GetParam().handlerStart};
  desktop.htmlHandlerExec = GetParam().exec;
  EXPECT_EQ(OpenLinkTarget(kMail), GetParam().code);
  std::vector<Argv> expected{{"xdg-open", kMail}};
  if (GetParam().handlerCommand) expected.push_back(*GetParam().handlerCommand);
  EXPECT_EQ(desktop.Launched(), expected);
}

// The target replaces %1, %u or %U, and anything after the placeholder is dropped; without a
// placeholder the target is appended; a quoted program path keeps its space. An Exec line with an
// open quote, one too long to run, or no handler at all starts nothing and gives 31. A handler
// that cannot start gives its errno's code, 2 for ENOENT.
INSTANTIATE_TEST_SUITE_P(
    Handlers, OpenLinkFallbackTest,
    testing::Values(
        FallbackCase{"PlaceholderInQuotes", "\"/opt/web browser/run\" -new \"%1\"", {},
                     Argv{"/opt/web browser/run", "-new", kMail}, kLinkOpened},
        FallbackCase{"WithoutPlaceholder", "browser --incognito", {}, Argv{"browser", "--incognito", kMail},
                     kLinkOpened},
        FallbackCase{"FurtherArgumentsGo", "browser %U --new-window", {}, Argv{"browser", kMail}, kLinkOpened},
        FallbackCase{"HandlerMissing", "no-such-browser %u", FakeDesktop::NotStarted(ENOENT),
                     Argv{"no-such-browser", kMail}, 2},
        FallbackCase{"NoHandler", std::nullopt, {}, std::nullopt, 31},
        FallbackCase{"OpenQuote", "browser \"%u", {}, std::nullopt, 31},
        FallbackCase{"TooLongToRun", "browser " + std::string(1400, 'x') + " %u", {}, std::nullopt, 31}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure to start xdg-open also falls back to the handler. The first wait belongs to xdg-open,
// and the second, for the handler, has a zero timeout.
TEST(OpenLinkTarget, AHandlerIsStartedNotAwaited) {
  FakeDesktop desktop;
  desktop.results = {FakeDesktop::NotStarted(ENOENT)};
  desktop.htmlHandlerExec = "browser %u";
  EXPECT_EQ(OpenLinkTarget(kMail), kLinkOpened);
  ASSERT_EQ(desktop.Waits().size(), 2u);
  EXPECT_EQ(desktop.Waits()[1].count(), 0);
}

// OpenWithoutResult neither waits for xdg-open nor falls back when it exits with 4.
TEST(OpenWithoutResult, HandsTheTargetToXdgOpenWithoutWaiting) {
  FakeDesktop desktop;
  desktop.results = {FakeDesktop::Exited(4)};
  OpenWithoutResult("http://group.chat.example/?_wv=1027&k=Ltv42q");
  EXPECT_EQ(desktop.Launched(), (std::vector<Argv>{{"xdg-open", "http://group.chat.example/?_wv=1027&k=Ltv42q"}}));
  EXPECT_EQ(desktop.Waits().at(0).count(), 0);
  EXPECT_EQ(desktop.HandlerQueries(), 0) << "no fallback for a result nobody reads";
}

struct TextCase {
  const char* name;
  int code;
  std::string text;
};

class OpenErrorTextTest : public testing::TestWithParam<TextCase> {};

// Each known code has a fixed text, line breaks and the trailing space of 26 included; any other
// code, 4 or -1 among them, gets the generic text with its number in it.
TEST_P(OpenErrorTextTest, GivesTheCodesText) { EXPECT_EQ(OpenErrorText(GetParam().code), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Codes, OpenErrorTextTest,
    testing::Values(
        TextCase{"OutOfResources", 0, "The operating system is out\nof memory or resources."},
        TextCase{"FileNotFound", 2, "The specified file was not found."},
        TextCase{"PathNotFound", 3, "The specified path was not found."},
        TextCase{"AccessDenied", 5, "The operating system denied\naccess to the specified file."},
        TextCase{"OutOfMemory", 8, "There was not enough memory to complete the operation."},
        TextCase{"BadProgram", 11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        TextCase{"SharingViolationKeepsItsSpace", 26, "A sharing violation occurred. "},
        TextCase{"AssociationIncomplete", 27, "The filename association is\nincomplete or invalid."},
        TextCase{"DdeTimeOut", 28, "The DDE transaction could not\nbe completed because the request timed out."},
        TextCase{"DdeFailed", 29, "The DDE transaction failed."},
        TextCase{"DdeBusy", 30,
                 "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        TextCase{"NoAssociation", 31, "There is no application associated\nwith the given filename extension."},
        TextCase{"LibraryNotFound", 32, "The specified dynamic-link library was not found."},
        TextCase{"UnknownFour", 4, "Unknown Error (4) occurred."},
        TextCase{"UnknownNegative", -1, "Unknown Error (-1) occurred."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
