// What runs in the network helper before its main: nothing that reads the
// environment or files. It speaks rtnetlink through our own socket code
// (platform/netcore) and links only the C and C++ libraries and libseccomp,
// which runs no start-up code of its own; and what a user who starts it may
// set, the variables and files a netlink library would read, does nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/net_helper/helper_process.h"
#include "tests/platform/lab_guard.h"

namespace {

using helpertest::HelperProcess;

// Everything a descriptor holds, read from its start.
std::string ContentOf(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

// What a command prints on stdout and stderr, and its exit code (-1 when it
// could not start or did not exit).
struct CommandOutput {
  int exitCode = -1;
  std::string text;
};

CommandOutput RunCapturing(std::vector<std::string> args) {
  CommandOutput result;
  const int output = memfd_create("command-output", MFD_CLOEXEC);
  if (output < 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, output, 2);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.text = ContentOf(output);
  close(output);
  return result;
}

// The name of a library as ldd lists it, without folder and version:
// "libstdc++.so.6 => /lib/x86_64-linux-gnu/libstdc++.so.6 (0x...)" gives
// "libstdc++", "/lib64/ld-linux-x86-64.so.2 (0x...)" gives "ld-linux-x86-64".
std::string LibraryStem(const std::string& line) {
  std::istringstream words(line);
  std::string first;
  words >> first;
  const std::string file = std::filesystem::path(first).filename().string();
  return file.substr(0, file.find(".so"));
}

// The C and C++ libraries, libseccomp, the kernel's vDSO and the dynamic
// loader; the sanitizer runtimes only in the sanitizer builds of the tests.
const std::set<std::string> kAllowedLibraries = {
    "linux-vdso", "ld-linux-x86-64", "ld-linux-aarch64", "libc",    "libm",    "libseccomp",
    "libstdc++",  "libgcc_s",        "libasan",          "libubsan", "libtsan"};

// Every shared library the helper loads is on the list above: one more (a
// netlink library above all) would bring start-up code of its own into a
// program that holds capabilities.
TEST(HelperStart, LinksOnlyTheCAndCxxLibrariesAndLibseccomp) {
  const CommandOutput ldd = RunCapturing({"ldd", LANTROVA_NET_HELPER});
  ASSERT_EQ(ldd.exitCode, 0) << ldd.text;
  std::vector<std::string> libraries;
  std::istringstream lines(ldd.text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) libraries.push_back(LibraryStem(line));
  }
  EXPECT_NE(std::find(libraries.begin(), libraries.end(), "libc"), libraries.end()) << ldd.text;
  for (const std::string& library : libraries) {
    EXPECT_EQ(library.find("libnl"), std::string::npos) << ldd.text;
    EXPECT_TRUE(kAllowedLibraries.count(library)) << library << " in\n" << ldd.text;
  }
}

// A folder of the test's own that holds a FIFO named classid, the file a
// netlink library reads from the folder NLSYSCONFDIR names: anything that
// opened it before main would wait there for a writer.
class ClassidFifo {
 public:
  ClassidFifo() {
    char name[] = "/tmp/lantrova-nlconf-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    folder_ = name;
    if (mkfifo(fifo().c_str(), 0600) != 0) folder_.clear();
  }
  ~ClassidFifo() {
    if (folder_.empty()) return;
    Release();
    unlink(fifo().c_str());
    rmdir(folder_.c_str());
  }
  ClassidFifo(const ClassidFifo&) = delete;
  ClassidFifo& operator=(const ClassidFifo&) = delete;

  bool ok() const { return !folder_.empty(); }
  const std::string& folder() const { return folder_; }
  std::string fifo() const { return folder_ + "/classid"; }

  // Lets a reader that waits in its open go on (it then reads end of file).
  void Release() const {
    const int writer = open(fifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) close(writer);
  }

 private:
  std::string folder_;
};

// Debug variables and a configuration folder set as any starter of the
// helper could set them: the helper still says hello at once (nothing
// waited on the FIFO) and prints nothing (no debug output was switched on).
TEST(HelperStart, NetlinkLibraryVariablesChangeNothing) {
  REQUIRE_LAB();  // the helper makes its privileged sockets, as root does here
  const ClassidFifo classid;
  ASSERT_TRUE(classid.ok());
  const int output = memfd_create("helper-output", MFD_CLOEXEC);
  ASSERT_GE(output, 0);
  {
    HelperProcess helper(std::nullopt, {"NLDBG=4", "NLCB=debug", "NLSYSCONFDIR=" + classid.folder()}, output);
    ASSERT_GT(helper.pid(), 0);
    const bool hello = helper.SaidHello();
    helper.Close();
    classid.Release();  // a helper that waits before main must not outlive the test
    EXPECT_TRUE(hello) << "the helper did not say hello: it waits before main";
    if (hello) {
      EXPECT_EQ(helper.Wait(), 0);
    }
  }
  const std::string printed = ContentOf(output);
  close(output);
  EXPECT_TRUE(printed.empty()) << "it printed " << printed.size() << " bytes, beginning:\n" << printed.substr(0, 1000);
}

}  // namespace
