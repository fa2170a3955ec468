// The ARP query's use of the system's answer: text, lengths, retries and
// the untouched buffer, with a scripted stand-in for the system call.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_discovery/arp_query.h"
#include "host_discovery/probes.h"

using namespace host_discovery;

namespace {

struct ArpAnswer {
  int result;           // what the call returns
  uint32_t length;      // the length it reports
  std::vector<uint8_t> bytes;
};

struct ArpCase {
  const char* name;
  const char* ipText;
  uint32_t dest;                   // the address asked for, host byte order
  std::vector<ArpAnswer> answers;  // one per attempt
  int32_t result;
  std::string macText;             // what the buffer starts with afterwards
  size_t calls;
  size_t waits;
};

const std::vector<uint8_t> kMac = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};

class ArpQueryTest : public testing::TestWithParam<ArpCase> {};

TEST_P(ArpQueryTest, FollowsTheSystemsAnswer) {
  const ArpCase& c = GetParam();
  size_t calls = 0;
  std::vector<int> waits;
  auto sendArp = [&](uint32_t dest, uint32_t source, uint8_t* phys, uint32_t* length) {
    // Every attempt starts from a buffer of 0xFF and room for six bytes.
    EXPECT_EQ(ntohl(dest), c.dest);
    EXPECT_EQ(source, 0u);
    EXPECT_EQ(*length, 6u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(phys[i], 0xFF) << "byte " << i;
    const ArpAnswer& a = c.answers.at(calls++);
    if (!a.bytes.empty()) std::memcpy(phys, a.bytes.data(), a.bytes.size());
    *length = a.length;
    return a.result;
  };
  auto sleep = [&](int ms) { waits.push_back(ms); };

  char macText[kMacTextSize];
  std::memset(macText, 'Q', sizeof macText);
  EXPECT_EQ(QueryMacByArpWith(sendArp, sleep, c.ipText, macText), c.result);
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(waits, std::vector<int>(c.waits, kArpRetryDelayMs));
  // The text without a terminating zero: the rest of the buffer keeps what
  // the caller put there.
  const std::string expected = c.macText + std::string(kMacTextSize - c.macText.size(), 'Q');
  EXPECT_EQ(std::string(macText, sizeof macText), expected);
}

constexpr int kFailed = 31;  // any non-zero error of the call
constexpr uint32_t kAlpha = 0xC6120114;   // 198.18.1.20
constexpr uint32_t kSilent = 0xC6120163;  // 198.18.1.99
constexpr uint32_t kNone = 0xFFFFFFFF;    // what inet_addr gives for a bad text

INSTANTIATE_TEST_SUITE_P(
    Answers, ArpQueryTest,
    testing::Values(
        ArpCase{"Answers", "198.18.1.20", kAlpha, {{0, 6, kMac}}, 0, "00-1B-21-0A-0B-0C", 1, 0},
        ArpCase{"NoReplyLengthZero", "198.18.1.99", kSilent, {{kFailed, 0, {}}}, -1, "", 1, 0},
        ArpCase{"LengthZeroDespiteSuccess", "198.18.1.99", kSilent, {{0, 0, kMac}}, -1, "", 1, 0},
        ArpCase{"FailsKeepingTheLength", "198.18.1.20", kAlpha,
                std::vector<ArpAnswer>(kArpQueryAttempts, {kFailed, 6, {}}), kQueryFailedLocally, "",
                kArpQueryAttempts, kArpQueryAttempts - 1},
        ArpCase{"RetrySucceeds", "198.18.1.20", kAlpha, {{kFailed, 6, {}}, {0, 6, kMac}}, 0,
                "00-1B-21-0A-0B-0C", 2, 1},
        ArpCase{"RetryThenNoReply", "198.18.1.20", kAlpha, {{kFailed, 6, {}}, {kFailed, 0, {}}}, -1, "", 2, 1},
        ArpCase{"FourByteAddress", "198.18.1.20", kAlpha, {{0, 4, {0x0A, 0xFF, 0x00, 0x01}}}, 0, "0A-FF-00-01", 1, 0},
        ArpCase{"LengthBeyondTheBuffer", "198.18.1.20", kAlpha,
                {{0, 40, {1, 2, 3, 4, 5, 6, 7, 8}}}, 0, "01-02-03-04-05-06", 1, 0},
        ArpCase{"MalformedTextAsksForInaddrNone", "198.18.1.300", kNone, {{kFailed, 0, {}}}, -1, "", 1, 0},
        ArpCase{"BroadcastText", "255.255.255.255", kNone, {{kFailed, 0, {}}}, -1, "", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
