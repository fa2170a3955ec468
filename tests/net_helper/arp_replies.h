#pragma once
// ARP replies written by hand for the helper's tests: the one the asked
// host sends, and the forms a hostile station can give "target is-at mac".
#include "platform/wire/arp_packet.h"

namespace helpertest::forge {

// The reply the asked host sends to the asker (RFC 826), naming mac.
inline platform::ArpFrame ReplyAddressedToAsker(const platform::ArpFrame& request, const platform::MacAddress& mac) {
  platform::ArpFrame f;
  f.destination = request.senderMac;
  f.source = mac;
  f.operation = platform::kArpOpReply;
  f.senderMac = mac;
  f.senderIp = request.targetIp;
  f.targetMac = request.senderMac;
  f.targetIp = request.senderIp;
  return f;
}

// A gratuitous reply to everyone: Ethernet broadcast, the target the
// sender itself.
inline platform::ArpFrame GratuitousBroadcast(const platform::ArpFrame& request, const platform::MacAddress& mac) {
  platform::ArpFrame f = ReplyAddressedToAsker(request, mac);
  f.destination.fill(0xFF);
  f.targetMac.fill(0xFF);
  f.targetIp = request.targetIp;
  return f;
}

// The asker's reply, but sent to another station (one the bridge does not
// know, so that it floods it and the asker sees it as PACKET_OTHERHOST).
inline platform::ArpFrame ReplyToAnotherStation(const platform::ArpFrame& request, const platform::MacAddress& mac,
                                                const platform::MacAddress& station) {
  platform::ArpFrame f = ReplyAddressedToAsker(request, mac);
  f.destination = station;
  return f;
}

}  // namespace helpertest::forge
