// The helper fails closed and confines itself: a start whose clean-up or
// privilege drop fails ends it; once it serves, no_new_privs is set and a
// call outside its allow-list kills it. Faults are injected with a seccomp
// filter of the test's own around the real code (the helper binary, or its
// library in a child process), never with a hook in the helper.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include "net_helper/capabilities.h"
#include "net_helper/confinement.h"
#include "net_helper/helper_loop.h"
#include "tests/net_helper/helper_process.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"

namespace {

PRINT_TABLE_ROWS_BY_NAME()

using helpertest::FailingCall;
using helpertest::HelperProcess;

TEST(HelperFailsClosed, ACloseRangeThatFailsEndsIt) {
  REQUIRE_LAB();
  HelperProcess helper(FailingCall{__NR_close_range, EPERM}, -1);
  EXPECT_EQ(helper.Wait(3000), 2);
}

// On a kernel without close_range it closes what it inherited one by one.
TEST(HelperFailsClosed, WithoutCloseRangeItClosesWhatItInheritedOneByOne) {
  REQUIRE_LAB();
  const int inherited = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(inherited, 0);
  HelperProcess helper(FailingCall{__NR_close_range, ENOSYS}, inherited);
  close(inherited);
  ASSERT_TRUE(helper.SaidHello());
  const std::string fd = "/proc/" + std::to_string(helper.pid()) + "/fd/7";
  EXPECT_NE(access(fd.c_str(), F_OK), 0) << "the inherited descriptor 7 is still open";
}

TEST(HelperFailsClosed, ACapabilityCallThatFailsEndsIt) {
  REQUIRE_LAB();
  HelperProcess helper(FailingCall{__NR_capset, EPERM}, -1);
  EXPECT_EQ(helper.Wait(3000), 3);
}

// Its sockets made, the helper must let cap_net_raw go for good; when the
// kernel refuses, the sockets do not count as made (the helper then ends
// with 3). Run in a child of this root test process: its sockets come from
// root's own capabilities, only the drop fails.
TEST(HelperFailsClosed, SocketsWhoseCapabilityCannotBeDroppedAreNotOk) {
  REQUIRE_LAB();
  EXPECT_EXIT(
      {
        if (!helpertest::InjectedFailure({__NR_capset, EPERM}).Install()) _exit(125);
        net_helper::HelperSockets sockets;
        _exit(sockets.arp().ok() && sockets.icmp() >= 0 ? (sockets.ok() ? 0 : 3) : 4);
      },
      testing::ExitedWithCode(3), "");
}

TEST(HelperConfinement, OnceItServesItHasNoNewPrivilegesAndItsFilter) {
  REQUIRE_LAB();
  HelperProcess helper;
  ASSERT_TRUE(helper.SaidHello());
  EXPECT_EQ(helper.StatusField("NoNewPrivs"), "1");
  if (!net_helper::InstallsSystemCallFilter()) {
    GTEST_SKIP() << "sanitizer build: the helper installs no system-call filter";
  }
  EXPECT_EQ(helper.StatusField("Seccomp"), "2");
}

// A call of the request loop's kind passes; anything else kills the
// process, in a child confined as the helper confines itself.
struct CallCase {
  const char* name;
  std::function<long()> call;
  bool allowed;
};

class AllowList : public testing::TestWithParam<CallCase> {};

TEST_P(AllowList, KillsEveryOtherCall) {
  if (!net_helper::InstallsSystemCallFilter()) {
    GTEST_SKIP() << "sanitizer build: the helper installs no system-call filter";
  }
  const auto confinedCall = [] {
    if (!net_helper::ConfineRequestLoop()) _exit(126);
    GetParam().call();
    _exit(0);
  };
  if (GetParam().allowed) {
    EXPECT_EXIT(confinedCall(), testing::ExitedWithCode(0), "");
  } else {
    EXPECT_EXIT(confinedCall(), testing::KilledBySignal(SIGSYS), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AllowList,
    testing::Values(
        CallCase{"NetlinkSocket", [] { return static_cast<long>(socket(AF_NETLINK, SOCK_RAW, NETLINK_ROUTE)); }, false},
        CallCase{"Allocation", [] { return static_cast<long>(reinterpret_cast<intptr_t>(new char[1 << 20])); }, true},
        CallCase{"OpenAFile", [] { return static_cast<long>(open("/etc/hostname", O_RDONLY)); }, false},
        CallCase{"Execute",
                 [] {
                   char* argv[] = {nullptr};
                   return static_cast<long>(execve("/bin/true", argv, argv));
                 },
                 false},
        CallCase{"InternetSocket", [] { return static_cast<long>(socket(AF_INET, SOCK_DGRAM, 0)); }, false},
        CallCase{"PacketSocket", [] { return static_cast<long>(socket(AF_PACKET, SOCK_RAW, 0)); }, false},
        CallCase{"NetfilterSocket", [] { return static_cast<long>(socket(AF_NETLINK, SOCK_RAW, NETLINK_NETFILTER)); },
                 false},
        CallCase{"ExecutableMemory",
                 [] {
                   return static_cast<long>(reinterpret_cast<intptr_t>(
                       mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)));
                 },
                 false},
        CallCase{"SocketOption",
                 [] {
                   const int size = 1 << 20;
                   return static_cast<long>(setsockopt(3, SOL_SOCKET, SO_RCVBUF, &size, sizeof size));
                 },
                 false},
        CallCase{"PacketDropCount",
                 [] {
                   tpacket_stats stats{};
                   socklen_t length = sizeof stats;
                   return static_cast<long>(getsockopt(3, SOL_PACKET, PACKET_STATISTICS, &stats, &length));
                 },
                 true},
        CallCase{"AnotherSocketOptionRead",
                 [] {
                   int size = 0;
                   socklen_t length = sizeof size;
                   return static_cast<long>(getsockopt(3, SOL_SOCKET, SO_RCVBUF, &size, &length));
                 },
                 false},
        CallCase{"PacketOption",
                 [] {
                   const int on = 1;
                   return static_cast<long>(setsockopt(3, SOL_PACKET, PACKET_AUXDATA, &on, sizeof on));
                 },
                 false},
        CallCase{"NewProcess", [] { return static_cast<long>(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
