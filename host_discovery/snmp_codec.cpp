/*
 * Builds SNMP v1 GetNext datagrams for sysName and ifPhysAddress.1 by placing a fixed PDU after
 * the version and community, and reads answers only by their tail bytes. BuildRequest uses
 * AppendBerLength for both the community length and the outer sequence length. The readers write
 * into buffers that the caller sizes.
 */
#include "host_discovery/snmp_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/wire/address_text.h"

namespace host_discovery {

namespace {

// BER tags (X.690 8.x; RFC 1157 4.1 for the PDU).
constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagSequence = 0x30;

// The PDUs after the community, fixed: request-id, error-status, error-index
// and one VarBind of the object with a NULL value.
constexpr uint8_t kSysNamePdu[] = {
    0xA1, 0x18,                                            // GetNextRequest-PDU
    0x02, 0x01, 0x0B,                                      // request-id 11
    0x02, 0x01, 0x00,                                      // error-status
    0x02, 0x01, 0x00,                                      // error-index
    0x30, 0x0D, 0x30, 0x0B,                                // VarBindList, VarBind
    0x06, 0x07, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05,  // 1.3.6.1.2.1.1.5
    0x05, 0x00,                                            // NULL
};
constexpr uint8_t kIfPhysAddressPdu[] = {
    0xA1, 0x1C,
    0x02, 0x02, 0x1C, 0xF0,  // request-id 7408
    0x02, 0x01, 0x00,
    0x02, 0x01, 0x00,
    0x30, 0x10, 0x30, 0x0E,
    0x06, 0x0A, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x02, 0x02, 0x01, 0x06, 0x01,  // 1.3.6.1.2.1.2.2.1.6.1
    0x05, 0x00,
};

// Definite length (X.690 8.1.3): short form below 128, else long form.
void AppendBerLength(std::vector<uint8_t>& out, size_t length) {
  // Example: 200 is written as 81 C8, and 300 as 82 01 2C.
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else if (length <= 0xFF) {
    out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(length));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
  }
}

std::vector<uint8_t> BuildRequest(std::string_view community, std::span<const uint8_t> pdu) {
  // Layout: SEQUENCE and its length, then version, community and PDU. With a 6-byte community and
  // the 26-byte sysName PDU the body is 3 + 2 + 6 + 26 = 37 bytes, so the message is 1 + 1 + 37 =
  // 39.
  std::vector<uint8_t> body = {kTagInteger, 0x01, 0x00};  // version-1 (0)
  body.push_back(kTagOctetString);
  AppendBerLength(body, community.size());
  body.insert(body.end(), community.begin(), community.end());
  body.insert(body.end(), pdu.begin(), pdu.end());
  std::vector<uint8_t> message = {kTagSequence};
  AppendBerLength(message, body.size());
  message.insert(message.end(), body.begin(), body.end());
  return message;
}

}  // namespace

std::vector<uint8_t> BuildSysNameRequest(std::string_view community) {
  return BuildRequest(community, kSysNamePdu);
}

std::vector<uint8_t> BuildIfPhysAddressRequest(std::string_view community) {
  return BuildRequest(community, kIfPhysAddressPdu);
}

std::string WalkSnmpNameValue(std::span<const uint8_t> received) {
  std::string collected;
  for (size_t i = received.size(); i > 0; --i) {
    const uint8_t byte = received[i - 1];
    // Example: a tail 04 03 'a' 'b' 'c' collects c, b, a, then meets 03 with three collected and
    // stops; reversed, that gives "abc". A last byte of zero stops the walk at once, since it
    // equals the empty count.
    if (byte == collected.size()) break;  // the value's length octet
    collected += static_cast<char>(byte);
  }
  // A collected zero ends the text; what was collected after it is dropped.
  collected.resize(std::strlen(collected.c_str()));
  std::reverse(collected.begin(), collected.end());
  return collected;
}

int32_t ReadSnmpNameAnswer(std::span<const uint8_t> received, char* hostName) {
  const std::string value = WalkSnmpNameValue(received);
  // An empty value leaves hostName unchanged. kept is at most 57, so with the 6-byte suffix and
  // its zero the write stays within 64 bytes.
  if (value.empty()) return -3;
  const size_t kept = platform::Utf8PrefixLength(value, kSnmpNameBytes);
  std::memcpy(hostName, value.data(), kept);
  std::memcpy(hostName + kept, kSnmpNameSuffix, std::strlen(kSnmpNameSuffix) + 1);
  return 0;
}

int32_t ReadSnmpMacAnswer(std::span<const uint8_t> received, char* macText) {
  // The last six received bytes are taken as the MAC without any check of tags or lengths.
  if (received.size() < 6) return -1;
  platform::WriteMacText(received.last<6>(), macText);
  return 0;
}

}  // namespace host_discovery
