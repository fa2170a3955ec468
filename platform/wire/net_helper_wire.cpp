/*
 * Encodes and decodes the fixed-layout records exchanged with the network helper: requests for
 * ARP, echo, flushing dynamic entries or adding a permanent one, and the single answer format.
 * Each record begins with magic, version, op and id, and bodies start at byte 12. Numbers are
 * little-endian through local helpers, and IPv4 addresses travel as their network-order bytes.
 * WriteRequest sizes and zero-fills a buffer by op and then fills the body from the request's
 * variant. ReadRequest accepts only a record of exactly that size whose magic, version and zeroed
 * reserved and padding bytes all check out. CheckRequest separately applies value limits to a
 * request that has already been parsed.
 */
#include "platform/wire/net_helper_wire.h"

#include <algorithm>
#include <cstring>

namespace platform::helper {
namespace {

// Header offsets.
constexpr size_t kOffMagic = 0;
// Magic takes bytes 0-3, version 4-5, op 6-7 and id 8-11.
constexpr size_t kOffVersion = 4;
constexpr size_t kOffOp = 6;
constexpr size_t kOffId = 8;
// Field offsets after the header, by record.
constexpr size_t kOffArpTarget = 12;
constexpr size_t kOffArpSource = 16;
// Echo body: target at 12-15, timeout at 16-19, payload length at 20-21, reserved at 22-23, then
// the payload from 24 up to the record's end. Bytes after the payload must be zero.
constexpr size_t kOffEchoTarget = 12;
constexpr size_t kOffEchoTimeout = 16;
constexpr size_t kOffEchoLength = 20;
constexpr size_t kOffEchoReserved = 22;  // 2 bytes, zero
constexpr size_t kOffEchoPayload = 24;
// Add-permanent body: address at 12-15, MAC at 16-21, reserved at 22-23.
constexpr size_t kOffFlushInterface = 12;
constexpr size_t kOffAddAddress = 12;
constexpr size_t kOffAddMac = 16;
constexpr size_t kOffAddReserved = 22;  // 2 bytes, zero
// Answer body: result at 12, address at 16, echo status at 20, round trip at 24, data size at
// 28-29, hardware length at 30, reserved byte at 31, and hardware bytes from 32.
constexpr size_t kOffResult = 12;
constexpr size_t kOffAnswerAddress = 16;
constexpr size_t kOffEchoStatus = 20;
constexpr size_t kOffRoundTrip = 24;
constexpr size_t kOffDataSize = 28;
constexpr size_t kOffAnswerHardwareLength = 30;
constexpr size_t kOffAnswerReserved = 31;  // 1 byte, zero
constexpr size_t kOffAnswerHardware = 32;

// Byte order here does not depend on the host, least significant byte first: 0x1234 is written as
// 0x34, 0x12.
void WriteLittleEndian16(std::span<uint8_t> b, size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

void WriteLittleEndian32(std::span<uint8_t> b, size_t off, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t ReadLittleEndian16(std::span<const uint8_t> b, size_t off) {
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

uint32_t ReadLittleEndian32(std::span<const uint8_t> b, size_t off) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[off + i]) << (8 * i);
  return v;
}

// Addresses travel as the bytes they are in network byte order.
void PutAddress(std::span<uint8_t> b, size_t off, uint32_t address) { std::memcpy(&b[off], &address, 4); }

uint32_t GetAddress(std::span<const uint8_t> b, size_t off) {
  uint32_t address = 0;
  std::memcpy(&address, &b[off], 4);
  return address;
}

// True for an empty span, so a record with no bytes after its payload passes the padding check.
bool AllZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

void PutHeader(std::span<uint8_t> b, Op op, uint32_t id) {
  WriteLittleEndian32(b, kOffMagic, kMagic);
  WriteLittleEndian16(b, kOffVersion, kVersion);
  WriteLittleEndian16(b, kOffOp, static_cast<uint16_t>(op));
  WriteLittleEndian32(b, kOffId, id);
}

// Returns 0 for kHello and for any op value that matches no case. ReadRequest treats 0 as an
// unknown op.
size_t RequestSize(Op op) {
  switch (op) {
    case Op::kArp: return kArpRequestSize;
    case Op::kEcho: return kEchoRequestSize;
    case Op::kFlushDynamic: return kFlushRequestSize;
    case Op::kAddPermanent: return kAddPermanentRequestSize;
    case Op::kHello: break;
  }
  return 0;
}


}  // namespace

// std::visit needs one overload for each alternative of the body variant. kHello has none, so
// WriteRequest never writes a hello.
Op OpOf(const Request& request) {
  struct Visitor {
    Op operator()(const ArpRequest&) const { return Op::kArp; }
    Op operator()(const EchoRequest&) const { return Op::kEcho; }
    Op operator()(const FlushRequest&) const { return Op::kFlushDynamic; }
    Op operator()(const AddPermanentRequest&) const { return Op::kAddPermanent; }
  };
  return std::visit(Visitor{}, request.body);
}

std::vector<uint8_t> WriteRequest(const Request& request) {
  const Op op = OpOf(request);
  // The buffer starts zero-filled, so reserved fields and unused payload bytes stay zero, as
  // ReadRequest requires.
  std::vector<uint8_t> bytes(RequestSize(op), 0);
  std::span<uint8_t> b(bytes);
  PutHeader(b, op, request.id);
  if (const auto* arp = std::get_if<ArpRequest>(&request.body)) {
    PutAddress(b, kOffArpTarget, arp->target);
    PutAddress(b, kOffArpSource, arp->source);
  } else if (const auto* echo = std::get_if<EchoRequest>(&request.body)) {
    // A payload longer than kMaxEchoPayload is cut to that length when written, not refused.
    const size_t length = std::min(echo->payload.size(), kMaxEchoPayload);
    PutAddress(b, kOffEchoTarget, echo->target);
    WriteLittleEndian32(b, kOffEchoTimeout, echo->timeoutMs);
    WriteLittleEndian16(b, kOffEchoLength, static_cast<uint16_t>(length));
    std::copy_n(echo->payload.begin(), length, bytes.begin() + kOffEchoPayload);
  } else if (const auto* flush = std::get_if<FlushRequest>(&request.body)) {
    WriteLittleEndian32(b, kOffFlushInterface, flush->interfaceIndex);
  } else if (const auto* add = std::get_if<AddPermanentRequest>(&request.body)) {
    PutAddress(b, kOffAddAddress, add->address);
    std::copy(add->mac.begin(), add->mac.end(), bytes.begin() + kOffAddMac);
  }
  return bytes;
}

// Checks run in order: enough bytes for the header, then magic and version, then an op with a
// known size, then an exact size match. Only after that are body fields read.
std::optional<Request> ReadRequest(std::span<const uint8_t> b) {
  if (b.size() < kHeaderSize) return std::nullopt;
  if (ReadLittleEndian32(b, kOffMagic) != kMagic || ReadLittleEndian16(b, kOffVersion) != kVersion) return std::nullopt;
  const Op op = static_cast<Op>(ReadLittleEndian16(b, kOffOp));
  const size_t size = RequestSize(op);
  if (size == 0 || b.size() != size) return std::nullopt;
  Request request;
  request.id = ReadLittleEndian32(b, kOffId);
  switch (op) {
    case Op::kArp:
      request.body = ArpRequest{GetAddress(b, kOffArpTarget), GetAddress(b, kOffArpSource)};
      return request;
    case Op::kEcho: {
      const size_t length = ReadLittleEndian16(b, kOffEchoLength);
      if (length > kMaxEchoPayload || ReadLittleEndian16(b, kOffEchoReserved) != 0) return std::nullopt;
      // If length is 3, the payload is bytes 24-26, and every byte from 27 to the record's end
      // must be zero.
      if (!AllZero(b.subspan(kOffEchoPayload + length))) return std::nullopt;
      EchoRequest echo{GetAddress(b, kOffEchoTarget), ReadLittleEndian32(b, kOffEchoTimeout), {}};
      echo.payload.assign(b.begin() + kOffEchoPayload, b.begin() + static_cast<std::ptrdiff_t>(kOffEchoPayload + length));
      request.body = std::move(echo);
      return request;
    }
    case Op::kFlushDynamic:
      request.body = FlushRequest{ReadLittleEndian32(b, kOffFlushInterface)};
      return request;
    case Op::kAddPermanent: {
      // This subspan covers the two reserved bytes and anything after them up to the record's
      // size.
      if (!AllZero(b.subspan(kOffAddReserved))) return std::nullopt;
      AddPermanentRequest add{GetAddress(b, kOffAddAddress), {}};
      std::copy_n(b.begin() + kOffAddMac, add.mac.size(), add.mac.begin());
      request.body = add;
      return request;
    }
    // Never reached for kHello: its size of 0 already returned nothing above.
    case Op::kHello: break;
  }
  return std::nullopt;
}

// Reads the id without checking magic, version or size match. A record shorter than the header
// gives 0.
uint32_t RecordId(std::span<const uint8_t> record) {
  return record.size() >= kHeaderSize ? ReadLittleEndian32(record, kOffId) : 0;
}

std::array<uint8_t, kAnswerSize> WriteAnswer(const Answer& answer) {
  std::array<uint8_t, kAnswerSize> bytes{};
  std::span<uint8_t> b(bytes);
  // The length is clamped to kMaxHardwareLength, so the copy below cannot run past the hardware
  // field. The zeroed array keeps byte 31 and the unused hardware bytes zero.
  const uint8_t length = std::min<uint8_t>(answer.hardwareLength, kMaxHardwareLength);
  PutHeader(b, answer.op, answer.id);
  WriteLittleEndian32(b, kOffResult, static_cast<uint32_t>(answer.result));
  PutAddress(b, kOffAnswerAddress, answer.address);
  WriteLittleEndian32(b, kOffEchoStatus, answer.echoStatus);
  WriteLittleEndian32(b, kOffRoundTrip, answer.roundTripMs);
  WriteLittleEndian16(b, kOffDataSize, answer.dataSize);
  b[kOffAnswerHardwareLength] = length;
  std::copy_n(answer.hardware.begin(), length, bytes.begin() + kOffAnswerHardware);
  return bytes;
}

// An op value above kAddPermanent's and a result above kUnconfirmed's are refused. Unlike
// ReadRequest, hardware bytes past length are not checked for zero.
std::optional<Answer> ReadAnswer(std::span<const uint8_t> b) {
  if (b.size() != kAnswerSize) return std::nullopt;
  if (ReadLittleEndian32(b, kOffMagic) != kMagic || ReadLittleEndian16(b, kOffVersion) != kVersion) return std::nullopt;
  const uint16_t op = ReadLittleEndian16(b, kOffOp);
  if (op > static_cast<uint16_t>(Op::kAddPermanent)) return std::nullopt;
  const uint32_t result = ReadLittleEndian32(b, kOffResult);
  if (result > static_cast<uint32_t>(Result::kUnconfirmed)) return std::nullopt;
  const uint8_t length = b[kOffAnswerHardwareLength];
  if (length > kMaxHardwareLength || b[kOffAnswerReserved] != 0) return std::nullopt;
  Answer answer;
  answer.id = ReadLittleEndian32(b, kOffId);
  answer.op = static_cast<Op>(op);
  answer.result = static_cast<Result>(result);
  answer.address = GetAddress(b, kOffAnswerAddress);
  answer.echoStatus = ReadLittleEndian32(b, kOffEchoStatus);
  answer.roundTripMs = ReadLittleEndian32(b, kOffRoundTrip);
  answer.dataSize = ReadLittleEndian16(b, kOffDataSize);
  answer.hardwareLength = length;
  std::copy_n(b.begin() + kOffAnswerHardware, length, answer.hardware.begin());
  return answer;
}

bool IsUnicastAddress(uint32_t networkOrder) {
  uint8_t octets[4];
  std::memcpy(octets, &networkOrder, sizeof octets);
  const uint8_t first = octets[0];
  // 0.0.0.0/8 "this network"; 224.0.0.0/4 multicast; 240.0.0.0/4 reserved,
  // which holds 255.255.255.255 (RFC 1122, RFC 5771, RFC 1112).
  return first != 0 && first < 224;
}

// Only raises the wait to the minimum. A wait above kMaxEchoTimeoutMs is refused by CheckRequest
// rather than lowered here.
uint32_t EchoWaitMs(uint32_t requestedMs) { return std::max(requestedMs, kMinEchoTimeoutMs); }

// Returns kRefused on the first failed check and kOk otherwise. An ARP source of zero is accepted,
// while any other source must be unicast. A flush for interface 0 and a permanent entry whose MAC
// is not a host MAC are refused.
Result CheckRequest(const Request& request) {
  if (const auto* arp = std::get_if<ArpRequest>(&request.body)) {
    if (!IsUnicastAddress(arp->target)) return Result::kRefused;
    if (arp->source != 0 && !IsUnicastAddress(arp->source)) return Result::kRefused;
  } else if (const auto* echo = std::get_if<EchoRequest>(&request.body)) {
    if (!IsUnicastAddress(echo->target) || echo->timeoutMs > kMaxEchoTimeoutMs) return Result::kRefused;
    if (echo->payload.size() > kMaxEchoPayload) return Result::kRefused;
  } else if (const auto* flush = std::get_if<FlushRequest>(&request.body)) {
    if (flush->interfaceIndex == 0) return Result::kRefused;
  } else if (const auto* add = std::get_if<AddPermanentRequest>(&request.body)) {
    if (!IsUnicastAddress(add->address) || !IsHostMac(add->mac)) return Result::kRefused;
  }
  return Result::kOk;
}

}  // namespace platform::helper
