// Many SendArp calls at once over the whole of the lab's first LAN: every
// answer must name the asked host's own MAC, whatever other replies arrive
// meanwhile, and every silent address must come back empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/network/arp.h"
#include "platform/network/arp_paths.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"

namespace {

using namespace arplab;
using platform::ArpPath;

constexpr int kThreads = 64;

struct Outcome {
  int result = -1;
  uint32_t len = 0;
  platform::MacAddress mac{};
};

// What each address of 198.18.1.0/24 should answer: the lab's hosts and our
// own address; every other address is silent.
std::map<uint32_t, platform::MacAddress> expectedLan1() {
  std::map<uint32_t, platform::MacAddress> hosts;
  for (const netlab::LabHost& h : {netlab::kScannerLan1, netlab::kRouterLan1, netlab::kDns, netlab::kAlpha,
                                   netlab::kBravo, netlab::kNoName, netlab::kNmbd, netlab::kResponder,
                                   netlab::kAgent}) {
    hosts[Ip(h.ip)] = MacOf(h);
  }
  return hosts;
}

class SendArpThreads : public testing::TestWithParam<ArpPath> {
 protected:
  void SetUp() override { REQUIRE_LAB(); }
};

TEST_P(SendArpThreads, EachAnswerBelongsToItsAddress) {
  std::vector<uint32_t> addresses;
  for (int last = 1; last <= 254; ++last) addresses.push_back(Ip(("198.18.1." + std::to_string(last)).c_str()));
  std::vector<Outcome> outcomes(addresses.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (size_t i = next.fetch_add(1); i < addresses.size(); i = next.fetch_add(1)) {
        std::array<uint8_t, 8> buf;
        buf.fill(0xFF);
        Outcome& o = outcomes[i];
        o.len = 6;
        o.result = platform::SendArpVia(GetParam(), addresses[i], 0, buf.data(), &o.len);
        std::copy_n(buf.begin(), o.mac.size(), o.mac.begin());
      }
    });
  }
  for (auto& th : threads) th.join();

  const auto expected = expectedLan1();
  const platform::MacAddress untouched{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (size_t i = 0; i < addresses.size(); ++i) {
    auto it = expected.find(addresses[i]);
    const Outcome& o = outcomes[i];
    SCOPED_TRACE("198.18.1." + std::to_string(i + 1));
    if (it != expected.end()) {
      EXPECT_EQ(o.result, 0);
      EXPECT_EQ(o.len, 6u);
      EXPECT_EQ(o.mac, it->second);
    } else {
      EXPECT_NE(o.result, 0);
      EXPECT_EQ(o.len, 0u);
      EXPECT_EQ(o.mac, untouched);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SendArpThreads, testing::Values(ArpPath::kRawSocket, ArpPath::kKernelResolver),
                         [](const testing::TestParamInfo<ArpPath>& i) { return testing::PrintToString(i.param); });

}  // namespace
