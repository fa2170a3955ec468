#pragma once
// The records between a program and its network helper (net_helper/), read
// and written without I/O. One record per SOCK_SEQPACKET message, each of a
// fixed size for its kind, checked exactly; every field little-endian,
// addresses as the four bytes they are on the wire (network byte order).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/wire/address_text.h"

namespace platform::helper {

// The descriptor on which a started helper finds its end of the socket
// pair: the program puts it there, the helper serves on it.
inline constexpr int kSocketDescriptor = 3;

inline constexpr uint32_t kMagic = 0x484E544C;  // "LTNH" as the record's first four bytes
// 2: the permanent-entry record names no interface and carries an Ethernet
// address only.
inline constexpr uint16_t kVersion = 2;

enum class Op : uint16_t {
  kHello = 0,         // answer only, sent once: the helper holds its sockets and serves
  kArp = 1,           // ARP request/answer for one address
  kEcho = 2,          // one ICMP echo request
  kFlushDynamic = 3,  // delete the entries the kernel learnt on one interface
  kAddPermanent = 4,  // pin one address to the MAC it answered with
};

// Bounds the helper holds every request to: an echo payload (the programs
// send 32 bytes), an echo wait, a hardware address. A shorter wait than
// kMinEchoTimeoutMs is served as that floor, so that the cap on pending
// requests also caps their rate (the programs wait 500 ms or more).
inline constexpr size_t kMaxEchoPayload = 256;
inline constexpr uint32_t kMinEchoTimeoutMs = 500;
inline constexpr uint32_t kMaxEchoTimeoutMs = 60000;
inline constexpr size_t kMaxHardwareLength = 8;

// Record sizes: a 12-byte header (magic, version, op, id), then the fields.
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kArpRequestSize = kHeaderSize + 8;                         // target, source
inline constexpr size_t kEchoRequestSize = kHeaderSize + 12 + kMaxEchoPayload;      // target, wait, length
inline constexpr size_t kFlushRequestSize = kHeaderSize + 4;                        // interface
inline constexpr size_t kAddPermanentRequestSize = kHeaderSize + 12;                // address, MAC
inline constexpr size_t kAnswerSize = kHeaderSize + 28;

struct ArpRequest {
  uint32_t target = 0;
  uint32_t source = 0;  // 0: the interface's own address
};

struct EchoRequest {
  uint32_t target = 0;
  uint32_t timeoutMs = 0;
  std::vector<uint8_t> payload;  // at most kMaxEchoPayload bytes
};

struct FlushRequest {
  uint32_t interfaceIndex = 0;
};

// A permanent entry on the interface whose route reaches the address, which
// must be on-link, for the Ethernet address that this address answered the
// helper's own ARP request with (the static-ARP list). No interface can be
// named: there is no other form.
struct AddPermanentRequest {
  uint32_t address = 0;
  MacAddress mac{};
};

struct Request {
  uint32_t id = 0;
  std::variant<ArpRequest, EchoRequest, FlushRequest, AddPermanentRequest> body;
};

enum class Result : int32_t {
  kOk = 0,
  kRefused = 1,      // the request broke a rule; nothing was done
  kNotOnLink = 2,    // ARP: no directly attached subnet holds the address
  kNoAnswer = 3,     // ARP: nobody answered in time
  kFailed = 4,       // the helper's own side or the kernel failed
  kBusy = 5,         // too many requests pending; nothing was done
  kUnsupported = 6,  // ARP: the interface is not Ethernet
  kUnconfirmed = 7,  // entry: the address did not answer the helper with this MAC
};

struct Answer {
  uint32_t id = 0;
  Op op = Op::kHello;
  Result result = Result::kOk;
  uint32_t address = 0;      // echo: who answered
  uint32_t echoStatus = 0;   // echo: the IP_STATUS value
  uint32_t roundTripMs = 0;  // echo
  uint16_t dataSize = 0;     // echo: bytes echoed
  uint8_t hardwareLength = 0;                      // ARP
  std::array<uint8_t, kMaxHardwareLength> hardware{};  // ARP
};

// The kind of a request, as its record names it.
Op OpOf(const Request& request);

std::vector<uint8_t> WriteRequest(const Request& request);

// One record as read: nothing unless its size is exactly its kind's, the
// magic, version and kind are ours, every reserved or unused byte is zero
// and the lengths are within their bounds. A record read back is written
// as the same bytes.
std::optional<Request> ReadRequest(std::span<const uint8_t> record);

// The id in a record's header, so that a refused record's answer reaches its
// waiter; 0 when the record is too short to hold one.
uint32_t RecordId(std::span<const uint8_t> record);

std::array<uint8_t, kAnswerSize> WriteAnswer(const Answer& answer);
std::optional<Answer> ReadAnswer(std::span<const uint8_t> record);

// An address that names one host: not in 0.0.0.0/8, not multicast, not the
// reserved block 240.0.0.0/4 or the broadcast address.
bool IsUnicastAddress(uint32_t networkOrder);

// The wait an echo request is served with: at least kMinEchoTimeoutMs.
uint32_t EchoWaitMs(uint32_t requestedMs);

// The rules that need no look at the system: unicast targets, a source that
// is 0 or unicast, a wait and a payload within bounds, an interface for a
// flush, a host's MAC for an entry. kOk or kRefused; the helper then checks
// interfaces, routes and what the address answered.
Result CheckRequest(const Request& request);

}  // namespace platform::helper
