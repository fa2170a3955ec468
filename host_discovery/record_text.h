#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

// Copies text into a fixed-size record field, cut to the field and always
// zero-terminated; the rest of the field is zero.
template <size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  const size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, N - length);
}
