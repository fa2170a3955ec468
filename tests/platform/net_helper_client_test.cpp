// The connection to the network helper against a scripted peer on a socket
// pair (no network): answers reach the thread that asked in any order,
// strays are dropped, silence and a vanished helper end every wait, and the
// platform calls turn answers into their contracts.
#include "platform/network/net_helper_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/network/arp.h"
#include "platform/network/icmp_echo.h"
#include "platform/network/neighbour_table.h"
#include "platform/network/net_means.h"
#include "tests/platform/row_printing.h"

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

using helper::Answer;
using helper::Request;
using helper::Result;
using std::chrono::milliseconds;

// The helper's side of the pair, played by the test.
class FakeHelper {
 public:
  FakeHelper() { socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair_); }
  ~FakeHelper() {
    Close();
    if (pair_[0] >= 0) close(pair_[0]);
  }
  int ClientEnd() {
    const int fd = pair_[0];
    pair_[0] = -1;
    return fd;
  }
  void Hello() { Answer hello; Send(hello); }
  void Send(const Answer& answer) {
    const auto bytes = helper::WriteAnswer(answer);
    send(pair_[1], bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  Request Next() {
    uint8_t record[helper::kEchoRequestSize];
    const ssize_t n = recv(pair_[1], record, sizeof record, 0);
    return helper::ReadRequest(std::span<const uint8_t>(record, n > 0 ? static_cast<size_t>(n) : 0)).value_or(Request{});
  }
  void Close() {
    if (pair_[1] >= 0) close(pair_[1]);
    pair_[1] = -1;
  }

 private:
  int pair_[2] = {-1, -1};
};

Answer AnswerFor(const Request& request, Result result) {
  Answer answer;
  answer.id = request.id;
  answer.op = helper::OpOf(request);
  answer.result = result;
  return answer;
}

Request ArpFor(uint32_t target) { return {0, helper::ArpRequest{target, 0}}; }

TEST(NetHelperConnection, NoHelloNoConnection) {
  FakeHelper fake;
  const int fd = fake.ClientEnd();
  fake.Close();
  EXPECT_EQ(NetHelperConnection::Adopt(fd, -1), nullptr);
}

TEST(NetHelperConnection, AnswersReachTheirAskersInAnyOrder) {
  FakeHelper fake;
  fake.Hello();
  auto connection = NetHelperConnection::Adopt(fake.ClientEnd(), -1);
  ASSERT_NE(connection, nullptr);
  constexpr int kAskers = 16;
  std::vector<std::optional<Answer>> got(kAskers);
  std::vector<std::thread> askers;
  for (int i = 0; i < kAskers; ++i) {
    askers.emplace_back([&, i] { got[i] = connection->Ask(ArpFor(static_cast<uint32_t>(i + 1)), milliseconds(10000)); });
  }
  std::vector<Request> requests;
  for (int i = 0; i < kAskers; ++i) requests.push_back(fake.Next());
  // A stray answer first, then every answer in reverse order, each carrying
  // its request's target so that the asker can tell it is its own.
  Answer stray;
  stray.id = 0xFFFFFF;
  stray.op = helper::Op::kArp;
  fake.Send(stray);
  std::reverse(requests.begin(), requests.end());
  for (const Request& request : requests) {
    Answer answer = AnswerFor(request, Result::kOk);
    answer.address = std::get<helper::ArpRequest>(request.body).target;
    fake.Send(answer);
  }
  for (std::thread& t : askers) t.join();
  for (int i = 0; i < kAskers; ++i) {
    ASSERT_TRUE(got[i].has_value()) << i;
    EXPECT_EQ(got[i]->address, static_cast<uint32_t>(i + 1));
  }
}

TEST(NetHelperConnection, SilenceEndsTheWaitButNotTheConnection) {
  FakeHelper fake;
  fake.Hello();
  auto connection = NetHelperConnection::Adopt(fake.ClientEnd(), -1);
  ASSERT_NE(connection, nullptr);
  EXPECT_FALSE(connection->Ask(ArpFor(1), milliseconds(50)).has_value());
  EXPECT_TRUE(connection->alive());
  // The late answer to it finds nobody; the next request gets its own.
  const Request late = fake.Next();
  fake.Send(AnswerFor(late, Result::kOk));
  std::optional<Answer> next;
  std::thread asker([&] { next = connection->Ask(ArpFor(2), milliseconds(10000)); });
  const Request second = fake.Next();
  fake.Send(AnswerFor(second, Result::kNoAnswer));
  asker.join();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->id, second.id);
  EXPECT_EQ(next->result, Result::kNoAnswer);
}

TEST(NetHelperConnection, AHelperThatEndsWakesEveryAsker) {
  FakeHelper fake;
  fake.Hello();
  auto connection = NetHelperConnection::Adopt(fake.ClientEnd(), -1);
  ASSERT_NE(connection, nullptr);
  std::atomic<int> ended{0};
  std::vector<std::thread> askers;
  for (int i = 0; i < 8; ++i) {
    askers.emplace_back([&] {
      if (!connection->Ask(ArpFor(1), milliseconds(60000)).has_value()) ++ended;
    });
  }
  for (int i = 0; i < 8; ++i) fake.Next();
  fake.Close();
  for (std::thread& t : askers) t.join();
  EXPECT_EQ(ended.load(), 8);
  EXPECT_FALSE(connection->alive());
  EXPECT_FALSE(connection->Ask(ArpFor(1), milliseconds(60000)).has_value());
}

// SendArp through a scripted helper: each answer becomes the classic call's
// result and length.
struct ArpMapping {
  const char* name;
  Result result;
  int expected;
  uint32_t length;  // *physLen afterwards
};

class SendArpThroughHelper : public testing::TestWithParam<ArpMapping> {
 protected:
  void TearDown() override { detail::UseNetHelper(nullptr); }
};

TEST_P(SendArpThroughHelper, GivesTheContractsResult) {
  FakeHelper fake;
  fake.Hello();
  detail::UseNetHelper(NetHelperConnection::Adopt(fake.ClientEnd(), -1));
  ASSERT_EQ(CurrentNetMeans(), NetMeans::kHelper);
  uint8_t mac[8];
  std::fill(std::begin(mac), std::end(mac), 0xFF);
  uint32_t length = 6;
  int result = -1;
  std::thread asker([&] { result = SendArp(inet_addr("198.18.1.20"), 0, mac, &length); });
  const Request request = fake.Next();
  Answer answer = AnswerFor(request, GetParam().result);
  answer.hardwareLength = 6;
  answer.hardware = {0x00, 0x25, 0x9E, 0x01, 0x00, 0x20};
  fake.Send(answer);
  asker.join();
  EXPECT_EQ(result, GetParam().expected);
  EXPECT_EQ(length, GetParam().length);
  EXPECT_EQ(mac[0], GetParam().expected == 0 ? 0x00 : 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SendArpThroughHelper,
    testing::Values(ArpMapping{"Answered", Result::kOk, 0, 6},
                    ArpMapping{"NoAnswer", Result::kNoAnswer, kArpNoAnswer, 0},
                    ArpMapping{"NotOnLink", Result::kNotOnLink, kArpNotOnLink, 0},
                    ArpMapping{"Refused", Result::kRefused, kArpNotOnLink, 0},
                    // The helper's own failure is ours: the length stays, the
                    // caller asks again.
                    ArpMapping{"HelperFailed", Result::kFailed, kArpLocalFailure, 6},
                    ArpMapping{"HelperBusy", Result::kBusy, kArpLocalFailure, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendEchoThroughHelper, CarriesTheReplyAndKeepsTheFalseForNoMeans) {
  FakeHelper fake;
  fake.Hello();
  detail::UseNetHelper(NetHelperConnection::Adopt(fake.ClientEnd(), -1));
  EchoReply reply;
  bool sent = false;
  const std::string payload(32, ' ');
  std::thread asker([&] { sent = SendEcho(inet_addr("198.18.1.20"), payload.data(), payload.size(), 1500, &reply); });
  const Request request = fake.Next();
  const auto& echo = std::get<helper::EchoRequest>(request.body);
  EXPECT_EQ(echo.timeoutMs, 1500u);
  EXPECT_EQ(echo.payload, std::vector<uint8_t>(32, ' '));
  Answer answer = AnswerFor(request, Result::kOk);
  answer.address = inet_addr("198.18.1.20");
  answer.echoStatus = kIpSuccess;
  answer.roundTripMs = 3;
  answer.dataSize = 32;
  fake.Send(answer);
  asker.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(reply.status, kIpSuccess);
  EXPECT_EQ(reply.roundTripTimeMs, 3u);
  EXPECT_EQ(reply.dataSize, 32);
  // No reply record: nothing to fill, as without a helper.
  EXPECT_FALSE(SendEcho(inet_addr("198.18.1.20"), payload.data(), payload.size(), 1500, nullptr));
  detail::UseNetHelper(nullptr);
}

// The neighbour-table calls through a scripted helper.
class TableThroughHelper : public testing::Test {
 protected:
  void SetUp() override {
    fake_.Hello();
    detail::UseNetHelper(NetHelperConnection::Adopt(fake_.ClientEnd(), -1));
    ASSERT_EQ(CurrentNetMeans(), NetMeans::kHelper);
  }
  void TearDown() override { detail::UseNetHelper(nullptr); }
  FakeHelper fake_;
};

// A busy helper (its rate spent) is asked again: the static-ARP list and
// the scan's flush wait their turn instead of counting a failure.
TEST_F(TableThroughHelper, AnEntryOrAFlushThatFindsTheHelperBusyIsAskedAgain) {
  int entry = -1;
  std::thread list([&] { entry = AddStaticArpEntry("198.18.1.20", "00-25-9E-01-00-20"); });
  for (int busy = 0; busy < 3; ++busy) fake_.Send(AnswerFor(fake_.Next(), Result::kBusy));
  const Request asked = fake_.Next();
  const auto& pin = std::get<helper::AddPermanentRequest>(asked.body);
  EXPECT_EQ(pin.address, inet_addr("198.18.1.20"));
  EXPECT_EQ(pin.mac, (MacAddress{0x00, 0x25, 0x9E, 0x01, 0x00, 0x20}));
  fake_.Send(AnswerFor(asked, Result::kOk));
  list.join();
  EXPECT_EQ(entry, 0);

  int flushed = -1;
  std::thread scan([&] { flushed = FlushNeighbourTable(2); });
  fake_.Send(AnswerFor(fake_.Next(), Result::kBusy));
  fake_.Send(AnswerFor(fake_.Next(), Result::kOk));
  scan.join();
  EXPECT_EQ(flushed, 0);
}

TEST_F(TableThroughHelper, AnUnconfirmedEntryHasAResultOfItsOwn) {
  int entry = 0;
  std::thread list([&] { entry = AddStaticArpEntry("198.18.1.99", "02-4C-54-01-00-99"); });
  fake_.Send(AnswerFor(fake_.Next(), Result::kUnconfirmed));
  list.join();
  EXPECT_EQ(entry, kStaticEntryUnconfirmed);
}

// Each answer of the helper to an entry as the call's result: a refusal by
// its rules and a host that did not confirm have results of their own, apart
// from the kernel's errno values of the in-process call.
struct EntryMapping {
  const char* name;
  Result answer;
  int entry;
};

class EntryThroughHelper : public TableThroughHelper, public testing::WithParamInterface<EntryMapping> {};

TEST_P(EntryThroughHelper, GivesTheCallsResult) {
  int entry = 1;
  std::thread list([&] { entry = AddStaticArpEntry("198.18.1.1", "02-4C-54-01-00-01"); });
  fake_.Send(AnswerFor(fake_.Next(), GetParam().answer));
  list.join();
  EXPECT_EQ(entry, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Answers, EntryThroughHelper,
                         testing::Values(EntryMapping{"Made", Result::kOk, 0},
                                         EntryMapping{"RefusedByItsRules", Result::kRefused, kStaticEntryRefused},
                                         EntryMapping{"Unconfirmed", Result::kUnconfirmed, kStaticEntryUnconfirmed},
                                         EntryMapping{"NotOnLink", Result::kNotOnLink, -EHOSTUNREACH},
                                         EntryMapping{"Failed", Result::kFailed, -EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

// The helper's flush removed no permanent entry: a restore asks it nothing
// and succeeds; the next request the helper sees is the next call's.
TEST_F(TableThroughHelper, ARestoreAsksTheHelperNothing) {
  NeighbourRow row;
  row.interfaceIndex = 2;
  row.address = inet_addr("198.18.3.99");
  row.physLen = 6;
  row.type = kNeighbourStatic;
  EXPECT_EQ(RestoreStaticEntry(row), 0);
  int flushed = -1;
  std::thread scan([&] { flushed = FlushNeighbourTable(2); });
  const Request next = fake_.Next();
  EXPECT_TRUE(std::holds_alternative<helper::FlushRequest>(next.body));
  fake_.Send(AnswerFor(next, Result::kOk));
  scan.join();
  EXPECT_EQ(flushed, 0);
}

TEST_F(TableThroughHelper, AnEchoWaitBelowTheFloorIsAskedAsTheFloor) {
  EchoReply reply;
  const std::string payload(32, ' ');
  std::thread asker([&] { SendEcho(inet_addr("198.18.1.20"), payload.data(), payload.size(), 0, &reply); });
  const Request request = fake_.Next();
  EXPECT_EQ(std::get<helper::EchoRequest>(request.body).timeoutMs, helper::kMinEchoTimeoutMs);
  fake_.Send(AnswerFor(request, Result::kOk));
  asker.join();
}

}  // namespace
}  // namespace platform
