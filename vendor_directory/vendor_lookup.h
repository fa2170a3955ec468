#pragma once

namespace vendor_directory {

// Buffer size of a VendorText: the maker, "/" and the country, at most 127
// bytes and a terminating zero.
inline constexpr int kVendorTextSize = 128;

// Writes the VendorText of a MacText ("00-1B-21-0A-0B-0C"; ':' and
// lower-case digits are read alike) into the caller's 128-byte buffer and
// returns it. Never fails: a prefix with no row gives "Unkonwn", a block
// prefix whose block has no row gives "Unknown". Re-entrant, allocates
// nothing.
char* LookupVendor(const char* macText, char* vendorText);

// The 24-bit step of LookupVendor alone, same contract.
char* LookupVendorByOui(const char* macText, char* vendorText);

// Reads up to 8 hexadecimal digits into *value (first digit highest).
// Returns 1 when every character was a digit, else 0; see the definition for
// what *value holds then.
int ParseHexText(const char* text, unsigned* value);

}  // namespace vendor_directory
