#include "platform/network/local_host.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/row_printing.h"

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

struct HostNameCase {
  const char* name;
  std::string hostName;
};

class LocalHostNameTest : public testing::TestWithParam<HostNameCase> {};

// The name is set in a child process with a UTS namespace of its own, so the
// machine's name is never touched.
TEST_P(LocalHostNameTest, ReadsTheNameAsSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting a host name needs root";
  const std::string& expected = GetParam().hostName;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(expected.data(), expected.size()) != 0) ::_exit(2);
    std::string name = "untouched";
    if (!GetLocalHostName(name)) ::_exit(3);
    ::_exit(name == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "cannot set up a UTS namespace";
  EXPECT_NE(WEXITSTATUS(status), 3) << "the name could not be read";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the name read differs from the name set";
}

INSTANTIATE_TEST_SUITE_P(Names, LocalHostNameTest,
                         testing::Values(HostNameCase{"Short", "lantrova-pc"},
                                         // The kernel's longest host name: 64 bytes.
                                         HostNameCase{"Longest", std::string(64, 'h')}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
