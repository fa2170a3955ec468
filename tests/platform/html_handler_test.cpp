// The desktop's text/html handler: a stand-in xdg-mime names a desktop
// file, which is looked up in data directories of the test's own.
#include "platform/desktop/html_handler.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Puts a fake xdg-mime first on PATH and points the data directories at a fresh temporary tree;
// TearDown restores every variable changed through Save.
class HtmlHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so pattern then holds the created path.
    char pattern[] = "/tmp/lantrova-html-handler-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "bin");
    for (const char* data : {"home/applications", "first/applications", "second/applications"})
      fs::create_directories(dir_ / data);
    Save("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
    Save("XDG_DATA_HOME", (dir_ / "home").string());
    // The relative entry must be skipped, as DataDirectoriesFollowTheBaseDirectorySpecification
    // expects it absent.
    Save("XDG_DATA_DIRS", (dir_ / "first").string() + ":relative/ignored:" + (dir_ / "second").string());
  }
  void TearDown() override {
    // A variable with no earlier value is unset again instead of being set to an empty string.
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // xdg-mime that answers the query for text/html with `answer`.
  void DefaultHandlerIs(const std::string& answer, int status = 0) const {
    // The script exits 9 on any other arguments, so a changed query fails instead of getting an
    // answer.
    const fs::path program = dir_ / "bin" / "xdg-mime";
    std::ofstream(program) << "#!/bin/sh\n"
                              "[ \"$*\" = \"query default text/html\" ] || exit 9\n"
                              "printf '%s\\n' '" << answer << "'\nexit " << status << "\n";
    // owner_all gives the owner execute permission, so the script can be run.
    fs::permissions(program, fs::perms::owner_all);
  }

  void DesktopFile(const std::string& data, const std::string& name, const std::string& exec) const {
    std::ofstream(dir_ / data / "applications" / name) << "[Desktop Entry]\nType=Application\nExec=" << exec << "\n";
  }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// home comes before first and first before second: first wins over second, then the home file wins
// over both.
TEST_F(HtmlHandlerTest, TheFirstDataDirectoryHoldingTheFileDecides) {
  DefaultHandlerIs("web.desktop");
  DesktopFile("second", "web.desktop", "second-browser %u");
  DesktopFile("first", "web.desktop", "first-browser %u");
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::optional<std::string>("first-browser %u"));
  DesktopFile("home", "web.desktop", "own-browser --private %U");
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::optional<std::string>("own-browser --private %U"));
}

TEST_F(HtmlHandlerTest, FailuresGiveNoHandler) {
  DesktopFile("first", "web.desktop", "browser %u");
  DefaultHandlerIs("web.desktop", 1);
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::nullopt) << "a failed query";
  DefaultHandlerIs("");
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::nullopt) << "no default handler";
  DefaultHandlerIs("missing.desktop");
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::nullopt) << "a file in no data directory";
  std::ofstream(dir_ / "first" / "applications" / "noexec.desktop") << "[Desktop Entry]\nName=x\n";
  DefaultHandlerIs("noexec.desktop");
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::nullopt) << "a file without Exec";
  fs::remove(dir_ / "bin" / "xdg-mime");
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::nullopt) << "no xdg-mime";
}

// The file exists, yet a name with ".." or an absolute path must still give no handler.
TEST_F(HtmlHandlerTest, ANameThatReachesOutsideTheApplicationsDirectoryIsRefused) {
  std::ofstream(dir_ / "first" / "evil.desktop") << "[Desktop Entry]\nExec=evil %u\n";
  DefaultHandlerIs("../evil.desktop");
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::nullopt);
  DefaultHandlerIs((dir_ / "first" / "evil.desktop").string());
  EXPECT_EQ(DefaultHtmlHandlerExec(), std::nullopt);
}

TEST_F(HtmlHandlerTest, DataDirectoriesFollowTheBaseDirectorySpecification) {
  EXPECT_EQ(XdgDataDirectories(),
            (std::vector<std::string>{(dir_ / "home").string(), (dir_ / "first").string(), (dir_ / "second").string()}));
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_DATA_DIRS");
  // The XDG variables need no Save of their own: TearDown restores them from the values recorded
  // in SetUp.
  Save("HOME", "/home/someone");
  EXPECT_EQ(XdgDataDirectories(),
            (std::vector<std::string>{"/home/someone/.local/share", "/usr/local/share", "/usr/share"}));
}

}  // namespace
}  // namespace platform
