#pragma once

#include <cstdint>

namespace vendor_directory {

// A constant vendor table: two parallel arrays, row i is (keys[i], names[i]).
// Names are UTF-8: the maker, "/" and the country, which is one letter a-z
// (resolved through CountryByLetter), a country written out, or nothing.
// The tables are generated from the IEEE registries at build time and are
// never written, so any number of threads read them without a lock.
struct VendorTable {
  const std::uint32_t* keys;
  const char* const* names;
  int rowCount;
};

// 24-bit prefixes, key 0x00RRGGBB. Ascending; a prefix that the registry
// lists more than once keeps its rows adjacent in registry order, and the
// first of them is the one that counts. Marker rows "I3EMAM/a" and
// "I3EIAB/a" send the lookup to the finer tables.
extern const VendorTable OuiVendorTable;

// 28-bit MA-M blocks, key 0xRRGGBBX0 (X the high nibble of the fourth
// octet). Strictly ascending.
extern const VendorTable MamVendorTable;

// 36-bit IAB and MA-S blocks, key 0xGGBBXYZ0: the second to fourth octet and
// the high nibble of the fifth; the first octet is not part of the key (the
// generator makes sure that no two blocks collide without it). Strictly
// ascending.
extern const VendorTable IabVendorTable;

// Rows of OuiVendorTable that the 24-bit lookup searches: all of them.
extern const int ouiRowCount;

// Country names indexed by letter - 'a'; every entry is set.
extern const char* const CountryByLetter[26];

}  // namespace vendor_directory
