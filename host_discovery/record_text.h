#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

namespace host_discovery {

// Copies text into a fixed-size record field, cut to the field and always
// zero-terminated; the rest of the field is zero.
template <size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  const size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, N - length);
}

// Replaces every control byte (below 0x20, and DEL 0x7F) of a field of
// `size` bytes, up to its terminating zero, by '?'. Names learnt from the network pass through it before they
// enter a record: a peer's CR LF must not split a report line, nor its
// escape sequences reach files and terminals. UTF-8 sequences (bytes from
// 0x80 up) are left as they are.
inline void MaskControlBytes(char* field, size_t size) {
  for (size_t i = 0; i < size && field[i] != '\0'; ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    if (byte < 0x20 || byte == 0x7F) field[i] = '?';
  }
}

}  // namespace host_discovery
