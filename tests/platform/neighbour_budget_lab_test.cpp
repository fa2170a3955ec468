// The kernel path without CAP_NET_ADMIN cannot delete the entries its
// resolutions leave; over many silent addresses they must stay below half of
// the table's hard limit, as the table reports it. Runs in the lab's scanner
// namespace, with a /16 of nobody on eth1 for the duration.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/network/arp_paths.h"
#include "platform/network/neighbour_budget.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"
#include "tests/run_command.h"

namespace {

// The scanner's address in a /16 on no lab LAN, and that /16's first address
// (host byte order).
const std::string kSixteenAddress = std::string(netlab::kSilentSixteenScanner) + "/16";
const uint32_t kSixteenBase = ntohl(arplab::Ip(netlab::kSilentSixteenScanner)) & 0xFFFF0000u;

bool RunIp(std::vector<std::string> args) {
  args.insert(args.begin(), "ip");
  return testing_support::RunCommand(std::move(args)) == 0;
}

// Takes CAP_NET_ADMIN and CAP_NET_RAW out of the effective set of the
// calling thread and of every thread it starts while the object lives.
class WithoutNetworkCapabilities {
 public:
  WithoutNetworkCapabilities() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    for (int cap : {CAP_NET_ADMIN, CAP_NET_RAW}) reduced[cap / 32].effective &= ~(1U << (cap % 32));
    syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutNetworkCapabilities() { syscall(SYS_capset, &header_, saved_); }
  WithoutNetworkCapabilities(const WithoutNetworkCapabilities&) = delete;
  WithoutNetworkCapabilities& operator=(const WithoutNetworkCapabilities&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
};

// A /16 on eth1: on-link, and nobody answers there.
class SilentSixteen : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    ASSERT_TRUE(RunIp({"addr", "add", kSixteenAddress, "dev", "eth1"}));
    added_ = true;
  }
  void TearDown() override {
    if (!added_) return;
    platform::RouteSocket nl;
    platform::FlushNeighbours(nl, static_cast<int>(if_nametoindex("eth1")));
    RunIp({"addr", "del", kSixteenAddress, "dev", "eth1"});
  }
  bool added_ = false;
};

TEST_F(SilentSixteen, KernelPathKeepsTheTableBelowHalfItsLimit) {
  platform::RouteSocket nl;
  const std::optional<int> hardLimit = platform::ArpTableHardLimit(nl);
  ASSERT_TRUE(hardLimit.has_value()) << "the table does not report gc_thresh3";
  const int bound = platform::NeighbourBudgetLimit(*hardLimit);
  // Enough silent addresses to overrun the bound several hundred over.
  const int addresses = bound + 200;
  const int threads = 320;

  std::atomic<int> next{0};
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  int mostOurs = 0;  // entries of the /16: what our resolutions made
  {
    WithoutNetworkCapabilities unprivileged;
    std::thread sampler([&] {
      std::vector<platform::NeighbourRow> rows;
      while (!done.load()) {
        if (platform::ReadNeighbourTable(rows) == 0) {
          const auto ours = std::count_if(rows.begin(), rows.end(), [](const platform::NeighbourRow& r) {
            return (ntohl(r.address) & 0xFFFF0000u) == kSixteenBase;
          });
          mostOurs = std::max(mostOurs, static_cast<int>(ours));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (int i; (i = next.fetch_add(1)) < addresses;) {
          // The /16's second block of 256 upward: never our own address.
          const uint32_t dest = htonl(kSixteenBase + 0x100u + static_cast<uint32_t>(i));
          uint8_t mac[8];
          uint32_t length = 6;
          if (platform::SendArpVia(platform::ArpPath::kKernelResolver, dest, 0, mac, &length) == 0) ++answered;
        }
      });
    }
    for (std::thread& w : workers) w.join();
    done = true;
    sampler.join();
  }
  EXPECT_EQ(answered.load(), 0) << "nobody lives in the /16 of " << kSixteenAddress;
  EXPECT_GT(mostOurs, 0) << "the sampler saw none of our entries";
  // The budget counts the whole table, so ours stay below the bound by as
  // many entries as the rest of the namespace holds.
  EXPECT_LT(mostOurs, bound) << "our entries at most, against gc_thresh3 " << *hardLimit;
}

}  // namespace
