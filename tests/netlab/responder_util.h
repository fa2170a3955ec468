/*
 * Header-only helpers for the lab responders. They read and append 16-bit values high byte first,
 * fetch a local interface's hardware address with an ioctl on a short-lived datagram socket, print
 * six bytes as dash-separated upper-case hex, and compare texts without regard to case. The
 * functions share no state and can be called in any order.
 */
#pragma once
// Small pieces that the lab's own responders share. Header-only: the lab
// script compiles each responder from its one source file.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lab {

using Mac = std::array<uint8_t, 6>;

// Reads the bytes at at and at+1 high byte first, so 0x12, 0x34 gives 0x1234. The caller must make
// sure at+1 is inside b, because span's [] does no bounds check.
inline uint16_t ReadU16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// Writes the high byte first, the same order ReadU16 reads, so 0x1234 appends 0x12 and then 0x34.
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// The hardware address of a local interface.
inline std::optional<Mac> InterfaceMac(const std::string& ifname) {
  // The ioctl needs only some open socket. Closing it before rc is checked means neither return
  // path leaves it open.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return std::nullopt;
  ifreq ifr{};
  // snprintf cuts a name that is too long for ifr_name and still ends it with a zero.
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname.c_str());
  int rc = ioctl(fd, SIOCGIFHWADDR, &ifr);
  close(fd);
  if (rc != 0) return std::nullopt;
  Mac mac;
  std::memcpy(mac.data(), ifr.ifr_hwaddr.sa_data, mac.size());
  return mac;
}

inline std::string MacText(const uint8_t* b) {
  // Six two-digit groups and five dashes make 17 characters, plus the terminator: 18. b must point
  // to at least six bytes.
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  // Checking the sizes first keeps std::equal inside b. The unsigned char cast keeps toupper
  // defined for bytes above 0x7F.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace lab
