#pragma once

#include <cstdint>

#include "vendor_directory/vendor_tables.h"

namespace vendor_directory {

// The steps that LookupVendor is made of, for its tests and benchmark.

inline constexpr char kOuiMissText[] = "Unkonwn";    // no 24-bit row
inline constexpr char kBlockMissText[] = "Unknown";  // marker row, no block row
inline constexpr char kMamMarker[] = "I3EMAM";
inline constexpr char kIabMarker[] = "I3EIAB";

// The 24-bit key of a MacText: its first 8 characters without "-" and ":"
// (up to a '"'), read as hexadecimal; 0x00RRGGBB for "RR-GG-BB-...".
std::uint32_t OuiKeyOfMacText(const char* macText);

// The block key of a MacText with its low nibble cleared, from the digits of
// octets 1 to 4 (MA-M) or 2 to 5 (IAB/MA-S). False when the text ends before
// those digits.
bool MamKeyOfMacText(const char* macText, std::uint32_t* key);
bool IabKeyOfMacText(const char* macText, std::uint32_t* key);

// The first row of the table (in table order) whose key equals key, or -1.
// The tables are sorted, so this is a binary search.
int FindVendorRow(const VendorTable& table, int rowCount, std::uint32_t key);

// Writes a stored name as a VendorText: a name that ends in a letter a-z has
// the letter replaced by its country from CountryByLetter; any other name is
// written as stored. Never writes more than 127 bytes and a zero, and never
// cuts a UTF-8 sequence. Returns vendorText.
char* WriteVendorText(const char* name, char* vendorText);

}  // namespace vendor_directory
