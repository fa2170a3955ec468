#include "vendor_directory/vendor_lookup.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/wire/address_text.h"
#include "vendor_directory/vendor_search.h"

namespace vendor_directory {

namespace {

void CopyText(const char* text, char* vendorText) {
  std::memcpy(vendorText, text, std::strlen(text) + 1);
}

// Copies up to room bytes of a UTF-8 text, ending before a character that
// would not fit whole. Returns the bytes copied.
std::size_t CopyWholeCharacters(char* out, std::size_t room, const char* text, std::size_t length) {
  const std::size_t count = platform::Utf8PrefixLength(std::string_view(text, length), room);
  std::memcpy(out, text, count);
  return count;
}

// Reads the 8 digits at the given positions of macText into a key with its
// low nibble cleared. The positions skip the separators of a MacText; a text
// that ends before the last of them names no block.
bool BlockKeyOfMacText(const char* macText, const int (&positions)[8], std::uint32_t* key) {
  const std::size_t length = strnlen(macText, positions[7] + 1);
  if (length <= static_cast<std::size_t>(positions[7])) return false;
  char digits[9] = {};
  for (int i = 0; i < 8; ++i) digits[i] = macText[positions[i]];
  unsigned value = 0;
  ParseHexText(digits, &value);
  *key = value & ~0xFu;
  return true;
}

// Refines a marker row through one of the finer tables.
char* LookupBlock(const VendorTable& table, bool found, std::uint32_t key, char* vendorText) {
  const int row = found ? FindVendorRow(table, table.rowCount, key) : -1;
  if (row < 0) {
    CopyText(kBlockMissText, vendorText);
    return vendorText;
  }
  return WriteVendorText(table.names[row], vendorText);
}

}  // namespace

int ParseHexText(const char* text, unsigned* value) {
  const std::size_t n = std::strlen(text);
  if (n > 8) return 0;
  *value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int digit = platform::HexDigitValue(text[i]);
    if (digit < 0) return 0;
    *value |= static_cast<unsigned>(digit) << (4 * (n - 1 - i));
  }
  return 1;
}

std::uint32_t OuiKeyOfMacText(const char* macText) {
  char digits[9] = {};
  int count = 0;
  for (int i = 0; i < 8 && macText[i] != '\0'; ++i) {
    const char c = macText[i];
    if (c == '"') break;
    if (c == '-' || c == ':') continue;
    digits[count++] = c;
  }
  unsigned key = 0;
  ParseHexText(digits, &key);
  return key;
}

bool MamKeyOfMacText(const char* macText, std::uint32_t* key) {
  static constexpr int kOctets1To4[8] = {0, 1, 3, 4, 6, 7, 9, 10};
  return BlockKeyOfMacText(macText, kOctets1To4, key);
}

bool IabKeyOfMacText(const char* macText, std::uint32_t* key) {
  static constexpr int kOctets2To5[8] = {3, 4, 6, 7, 9, 10, 12, 13};
  return BlockKeyOfMacText(macText, kOctets2To5, key);
}

int FindVendorRow(const VendorTable& table, int rowCount, std::uint32_t key) {
  const std::uint32_t* end = table.keys + std::max(rowCount, 0);
  const std::uint32_t* at = std::lower_bound(table.keys, end, key);
  return at != end && *at == key ? static_cast<int>(at - table.keys) : -1;
}

char* WriteVendorText(const char* name, char* vendorText) {
  std::size_t nameLength = std::strlen(name);
  const char* country = "";
  const char last = nameLength > 0 ? name[nameLength - 1] : '\0';
  if (last >= 'a' && last <= 'z' && CountryByLetter[last - 'a'] != nullptr) {
    country = CountryByLetter[last - 'a'];
    --nameLength;
  }
  // The generator keeps every text within the buffer; the bound is a second
  // line of defence, not a rule that shapes any result.
  constexpr std::size_t kRoom = kVendorTextSize - 1;
  std::size_t used = CopyWholeCharacters(vendorText, kRoom, name, nameLength);
  if (used == nameLength) {
    used += CopyWholeCharacters(vendorText + used, kRoom - used, country, std::strlen(country));
  }
  vendorText[used] = '\0';
  return vendorText;
}

char* LookupVendorByOui(const char* macText, char* vendorText) {
  const int row = FindVendorRow(OuiVendorTable, ouiRowCount, OuiKeyOfMacText(macText));
  if (row < 0) {
    CopyText(kOuiMissText, vendorText);
    return vendorText;
  }
  return WriteVendorText(OuiVendorTable.names[row], vendorText);
}

char* LookupVendor(const char* macText, char* vendorText) {
  LookupVendorByOui(macText, vendorText);
  std::uint32_t key = 0;
  if (std::strstr(vendorText, kMamMarker) != nullptr) {
    const bool found = MamKeyOfMacText(macText, &key);
    return LookupBlock(MamVendorTable, found, key, vendorText);
  }
  if (std::strstr(vendorText, kIabMarker) != nullptr) {
    const bool found = IabKeyOfMacText(macText, &key);
    return LookupBlock(IabVendorTable, found, key, vendorText);
  }
  return vendorText;
}

}  // namespace vendor_directory
