// libFuzzer target: what the network helper reads from outside, each on
// the same bytes: its peer's request records, with their checks, the
// kernel's rtnetlink answers, and the ARP frames any station on the LAN
// may send it. A record the reader accepts is written back
// as the very same bytes (the reader keeps nothing it would not write); the
// answer readers keep to the bytes they get and to the sizes they promise.
#include <linux/if_packet.h>
#include <net/if.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/wire/arp_packet.h"
#include "platform/wire/net_helper_wire.h"
#include "platform/wire/rtnetlink_messages.h"

namespace {

void ReadPeerRecord(std::span<const uint8_t> record) {
  using namespace platform::helper;
  (void)RecordId(record);
  const auto request = ReadRequest(record);
  if (!request) return;
  (void)CheckRequest(*request);
  const auto written = WriteRequest(*request);
  if (written.size() != record.size() || std::memcmp(written.data(), record.data(), record.size()) != 0) std::abort();
}

// The bytes as one datagram from the kernel: split into messages, each
// given to every reader, and read by an exchange under the first message's
// sequence number, as the helper's socket reads its answers.
void ReadKernelAnswers(std::span<const uint8_t> datagram) {
  using namespace platform::rtnl;
  bool malformed = false;
  const std::vector<Message> messages = SplitDatagram(datagram, &malformed);
  for (const Message& m : messages) {
    if (m.payload.data() < datagram.data() || m.payload.data() + m.payload.size() > datagram.data() + datagram.size()) {
      std::abort();
    }
    if (const auto n = ReadNeighbour(m); n && n->hardware.length > n->hardware.bytes.size()) std::abort();
    if (const auto link = ReadLink(m); link && (link->name.size() >= IFNAMSIZ || link->hardware.length > 8)) std::abort();
    (void)ReadRoute(m);
    (void)ReadAddress(m);
    (void)ReadNeighbourTableInfo(m);
  }
  AnswerReader reader(messages.empty() ? 0 : messages.front().sequence);
  size_t handedOver = 0;
  reader.Read(datagram, [&](const Message&) { ++handedOver; });
  if (handedOver > messages.size()) std::abort();
  // A finished exchange reads nothing more.
  if (reader.finished()) reader.Read(datagram, [](const Message&) { std::abort(); });
}

// The bytes as a frame on the helper's ARP socket, weighed as an answer to
// a request of ours (on interface 2) for the address it names; the two
// bytes after the frame, where a frame has its padding, give the packet
// type and the interface it came in on. An answer is a reply addressed to
// us from a station, never from the MAC we asked from.
void ReadArpFrame(std::span<const uint8_t> frame) {
  const auto f = platform::UnmarshalArpFrame(frame);
  if (!f) return;
  constexpr platform::MacAddress kOurs{0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A};
  const uint8_t packetType = frame.size() > platform::kArpFrameLen ? frame[platform::kArpFrameLen] : PACKET_HOST;
  const int interfaceIndex = frame.size() > platform::kArpFrameLen + 1 ? frame[platform::kArpFrameLen + 1] % 4 : 2;
  const platform::ArpFrame request = platform::WhoHas(kOurs, f->targetIp, f->senderIp);
  const bool answers =
      platform::AnswersRequest(request, 2, platform::ReceivedArp{*f, interfaceIndex, packetType});
  if (answers && (packetType != PACKET_HOST || interfaceIndex != 2 || f->operation != platform::kArpOpReply ||
                  !platform::IsHostMac(f->senderMac) || f->senderMac == kOurs || f->source != f->senderMac)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ReadPeerRecord(bytes);
  ReadKernelAnswers(bytes);
  ReadArpFrame(bytes);
  return 0;
}
