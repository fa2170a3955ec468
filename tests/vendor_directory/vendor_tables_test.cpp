// Facts of the generated tables that the lookup relies on, checked over
// every row, and the tables compared with the registry snapshot they come
// from.
#include "vendor_directory/vendor_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/wire/address_text.h"
#include "tests/vendor_directory/registry_csv.h"
#include "vendor_directory/vendor_lookup.h"
#include "vendor_directory/vendor_search.h"

using namespace vendor_directory;

namespace {

using vendor_test::ReadRegistryCsv;
using vendor_test::RegistryPath;

// Pairs each table with a label used in SCOPED_TRACE and failure messages.
struct NamedTable {
  const char* name;
  const VendorTable* table;
};

// The order matters: later code takes kTables[1] and kTables[2] as the two block tables.
const NamedTable kTables[] = {{"OuiVendorTable", &OuiVendorTable},
                              {"MamVendorTable", &MamVendorTable},
                              {"IabVendorTable", &IabVendorTable}};

// Rejects the overlong leads C0 and C1 and leads above F4, and requires each following byte to be
// 10xxxxxx. A NUL standing where a following byte should be fails that test, so the scan never
// passes the terminator.
bool IsValidUtf8(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    int follow = 0;
    if (*p < 0x80) follow = 0;
    else if ((*p & 0xE0) == 0xC0 && *p >= 0xC2) follow = 1;
    else if ((*p & 0xF0) == 0xE0) follow = 2;
    else if ((*p & 0xF8) == 0xF0 && *p <= 0xF4) follow = 3;
    else return false;
    ++p;
    for (int i = 0; i < follow; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

// A marker is recognised by containing either marker text anywhere in the name.
bool IsMarker(const char* name) {
  return std::strstr(name, kMamMarker) != nullptr || std::strstr(name, kIabMarker) != nullptr;
}

std::string MacTextOf(unsigned o1, unsigned o2, unsigned o3, unsigned o4, unsigned o5) {
  // Masks each octet to a byte; the sixth octet is fixed at 0x42 because no table key reaches it.
  const auto byte = [](unsigned o) { return static_cast<uint8_t>(o & 0xFF); };
  return platform::MacText(platform::MacAddress{byte(o1), byte(o2), byte(o3), byte(o4), byte(o5), 0x42});
}

std::string LookupOf(const std::string& macText) {
  char vendorText[kVendorTextSize];
  return LookupVendor(macText.c_str(), vendorText);
}

std::string VendorTextOf(const char* name) {
  char vendorText[kVendorTextSize];
  return WriteVendorText(name, vendorText);
}

// The table is indexed by letter minus 'a', so index 0 is 'a' and index 25 is 'z'.
TEST(CountryByLetter, GivesTheCountryOfEveryLetter) {
  const char* const expected[26] = {"美国", "中国台湾", "日本", "德国", "英国", "加拿大", "中国香港",
                                    "中国", "法国", "澳大利亚", "瑞士", "以色列", "意大利", "韩国",
                                    "瑞典", "丹麦", "荷兰", "马来西亚", "西班牙", "奥地利", "比利时",
                                    "新加坡", "芬兰", "印度", "俄罗斯", "巴西"};
  for (int i = 0; i < 26; ++i) {
    ASSERT_NE(CountryByLetter[i], nullptr) << char('a' + i);
    EXPECT_STREQ(CountryByLetter[i], expected[i]) << char('a' + i);
  }
}

TEST(VendorTables, KeysHaveTheirFormAndOrder) {
  // ouiRowCount is the count handed to FindVendorRow for the 24-bit table, so it must match that
  // table's rowCount.
  EXPECT_EQ(ouiRowCount, OuiVendorTable.rowCount);
  for (const NamedTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const VendorTable& table = *t.table;
    // The binary search relies on these forms: 24-bit keys fit in 24 bits, and block keys have a
    // clear low nibble and ascend.
    ASSERT_GT(table.rowCount, 0);
    const bool oui = t.table == &OuiVendorTable;
    for (int i = 0; i < table.rowCount; ++i) {
      const std::uint32_t key = table.keys[i];
      if (oui) {
        ASSERT_LE(key, 0xFFFFFFu) << "row " << i;
      } else {
        ASSERT_EQ(key & 0xFu, 0u) << "row " << i;
      }
      if (i > 0) {
        // Repeated prefixes only in the 24-bit table; the finer ones are strict.
        if (oui) {
          // Equal neighbours are allowed here because one prefix may have several registry rows.
          ASSERT_LE(table.keys[i - 1], key) << "row " << i;
        } else {
          ASSERT_LT(table.keys[i - 1], key) << "row " << i;
        }
      }
    }
  }
}

TEST(VendorTables, NamesFollowTheNamingRules) {
  for (const NamedTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const VendorTable& table = *t.table;
    for (int i = 0; i < table.rowCount; ++i) {
      const char* name = table.names[i];
      ASSERT_NE(name, nullptr);
      const std::size_t length = std::strlen(name);
      // At least two bytes, so that name[length - 2] below is in range.
      ASSERT_GT(length, 1u) << "row " << i;
      EXPECT_TRUE(IsValidUtf8(name)) << name;
      EXPECT_NE(std::strchr(name, '/'), nullptr) << name;
      // The country rule tests the last byte alone; it must pick exactly the
      // names that end in "/" and a letter.
      const char last = name[length - 1];
      // The country rule looks only at the last byte, so any name ending in a lower-case letter
      // must have "/" just before it; otherwise part of a maker's name would be replaced.
      if (last >= 'a' && last <= 'z') {
        EXPECT_EQ(name[length - 2], '/') << name;
      }
      for (std::size_t j = 0; j < length; ++j) {
        EXPECT_FALSE(static_cast<unsigned char>(name[j]) < 0x20) << name;
      }
      // No quotation marks, and no blank at the end of the maker's part.
      const std::string text(name);
      for (const char* mark : {"\"", "“", "”", "«", "»"}) EXPECT_EQ(text.find(mark), std::string::npos) << name;
      const std::size_t slash = text.rfind('/');
      // slash > 0 keeps slash - 1 in range for a name that starts with "/".
      if (slash != std::string::npos && slash > 0) {
        EXPECT_NE(text[slash - 1], ' ') << name;
      }
      // Markers only in the 24-bit table, and only as the marker texts.
      if (IsMarker(name)) {
        EXPECT_EQ(t.table, &OuiVendorTable) << name;
        // Markers carry the letter 'a', so LookupVendorByOui shows them as "I3EMAM/美国" or
        // "I3EIAB/美国".
        EXPECT_TRUE(std::strcmp(name, "I3EMAM/a") == 0 || std::strcmp(name, "I3EIAB/a") == 0) << name;
      }
    }
  }
}

// Rows that tell whether the tables are what the lookup and the users
// expect: first and last rows, the makers' own wordings, a quoted registry
// name. In this snapshot THK's block is not the MA-M table's last row.
struct TellingRow {
  const char* name;
  const VendorTable* table;
  enum { kFirst, kLast, kAnywhere } where;
  std::uint32_t key;
  const char* text;
};

void PrintTo(const TellingRow& row, std::ostream* out) { *out << row.name; }

class TellingRows : public testing::TestWithParam<TellingRow> {};

TEST_P(TellingRows, StandInTheBuiltInTables) {
  const TellingRow& row = GetParam();
  const VendorTable& table = *row.table;
  int index = -1;
  // kFirst and kLast check a fixed position. kAnywhere takes the first row with the key and fails
  // when no row has it.
  if (row.where == TellingRow::kFirst) index = 0;
  if (row.where == TellingRow::kLast) index = table.rowCount - 1;
  if (row.where == TellingRow::kAnywhere) {
    for (int i = 0; i < table.rowCount && index < 0; ++i) {
      if (table.keys[i] == row.key) index = i;
    }
  }
  ASSERT_GE(index, 0) << std::hex << row.key;
  EXPECT_EQ(table.keys[index], row.key);
  EXPECT_STREQ(table.names[index], row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Snapshot, TellingRows,
    testing::Values(
        TellingRow{"OuiFirst", &OuiVendorTable, TellingRow::kFirst, 0x000000, "施乐公司(XEROX)/a"},
        TellingRow{"OuiLast", &OuiVendorTable, TellingRow::kLast, 0xFCFFAA, "I3EMAM/a"},
        TellingRow{"OuiHuawei", &OuiVendorTable, TellingRow::kAnywhere, 0x00259E, "华为技术(HuaWei)/h"},
        TellingRow{"OuiQuotedName", &OuiVendorTable, TellingRow::kAnywhere, 0x4829E4, "ZAO NPK Rotek/y"},
        TellingRow{"OuiNameThatEndedInATab", &OuiVendorTable, TellingRow::kAnywhere, 0x901234,
                   "Shenzhen YOUHUA Technology Co., Ltd/h"},
        TellingRow{"MamFirst", &MamVendorTable, TellingRow::kFirst, 0x0055DA00, "Shinko Technos/c"},
        TellingRow{"MamThk", &MamVendorTable, TellingRow::kAnywhere, 0xF88A3CD0, "THK/c"},
        TellingRow{"MamKoolPos", &MamVendorTable, TellingRow::kAnywhere, 0x0055DA10, "酷银科技(KoolPOS)/h"},
        TellingRow{"MamPrivate", &MamVendorTable, TellingRow::kAnywhere, 0x0055DAF0, "PRIVATE/"},
        TellingRow{"IabFirst", &IabVendorTable, TellingRow::kFirst, 0x1BC50000, "Converging Systems Inc./a"},
        TellingRow{"IabLast", &IabVendorTable, TellingRow::kLast, 0xD855EE60, "Narinet, Inc./n"},
        TellingRow{"IabOpenRb", &IabVendorTable, TellingRow::kAnywhere, 0x1BC50010,
                   "OpenRB.com, Direct SIA/拉脱维亚"}),
    [](const testing::TestParamInfo<TellingRow>& info) { return info.param.name; });

TEST(VendorTables, EveryVendorTextFitsItsBufferWhole) {
  for (const NamedTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const VendorTable& table = *t.table;
    for (int i = 0; i < table.rowCount; ++i) {
      const char* name = table.names[i];
      std::size_t length = std::strlen(name);
      const char last = name[length - 1];
      // The expected length swaps the letter for the country's UTF-8 bytes. "华为技术(HuaWei)/h" loses
      // 'h' and gains the six bytes of "中国", so it grows by five. It must leave room for the
      // terminator.
      if (last >= 'a' && last <= 'z') length = length - 1 + std::strlen(CountryByLetter[last - 'a']);
      ASSERT_LE(length, static_cast<std::size_t>(kVendorTextSize - 1)) << name;
      const std::string text = VendorTextOf(name);
      // Equal lengths prove that WriteVendorText cut no row short.
      EXPECT_EQ(text.size(), length) << name;
      EXPECT_TRUE(IsValidUtf8(text.c_str())) << name;
    }
  }
}

TEST(VendorTables, SearchFindsTheFirstRowOfEveryKey) {
  const VendorTable& table = OuiVendorTable;
  int first = 0;
  for (int i = 0; i < table.rowCount; ++i) {
    // first moves only where the key changes, so within a run of equal keys it stays at the run's
    // first row.
    if (i > 0 && table.keys[i] != table.keys[i - 1]) first = i;
    ASSERT_EQ(FindVendorRow(table, ouiRowCount, table.keys[i]), first) << "row " << i;
  }
  // Block keys are unique, so each search must return the row's own index.
  for (const NamedTable& t : {kTables[1], kTables[2]}) {
    for (int i = 0; i < t.table->rowCount; ++i) {
      ASSERT_EQ(FindVendorRow(*t.table, t.table->rowCount, t.table->keys[i]), i) << t.name << " row " << i;
    }
  }
  // Keys between and beyond the rows miss.
  EXPECT_EQ(FindVendorRow(table, ouiRowCount, 0x1000000u), -1);
  EXPECT_EQ(FindVendorRow(table, 0, table.keys[0]), -1);
}

// Every row is reachable through LookupVendor with a MAC of its own, and the
// repeated prefixes give their first row.
TEST(VendorTables, LookupReachesEveryRow) {
  // IAB keys start at octet 2, so the first octet comes from the IAB marker row with the same
  // octets 2 and 3. Marker 0x001BC5 stores 0x1BC5 → 0x00, and block key 0x1BC50010 >> 16 finds it.
  std::map<std::uint32_t, std::uint32_t> iabFirstOctet;  // key bits 31-16 -> first octet
  std::set<std::uint32_t> mamMarked;
  for (int i = 0; i < OuiVendorTable.rowCount; ++i) {
    const std::uint32_t key = OuiVendorTable.keys[i];
    const char* name = OuiVendorTable.names[i];
    // Only the first row of a repeated prefix can be reached; later rows are skipped.
    if (i > 0 && OuiVendorTable.keys[i - 1] == key) continue;
    if (std::strcmp(name, "I3EIAB/a") == 0) {
      // If two markers shared octets 2 and 3, an IAB key could not name its first octet.
      ASSERT_TRUE(iabFirstOctet.emplace(key & 0xFFFF, key >> 16).second) << "two IAB markers share octets 2-3";
      continue;
    }
    if (std::strcmp(name, "I3EMAM/a") == 0) {
      mamMarked.insert(key);
      continue;
    }
    const std::string mac = MacTextOf(key >> 16, (key >> 8) & 0xFF, key & 0xFF, 0x12, 0x34);
    ASSERT_EQ(LookupOf(mac), VendorTextOf(name)) << mac;
  }
  for (int i = 0; i < MamVendorTable.rowCount; ++i) {
    const std::uint32_t key = MamVendorTable.keys[i];
    const std::uint32_t prefix = key >> 8;
    if (!mamMarked.contains(prefix)) {
      // Blocks of a prefix without a marker row are out of reach: the 24-bit
      // table has no row for their prefix at all.
      EXPECT_EQ(FindVendorRow(OuiVendorTable, ouiRowCount, prefix), -1) << std::hex << key;
      continue;
    }
    // Setting the low nibble of octet 4 and all of octet 5 hits the top of the block. Key
    // 0x0055DA10 gives 00-55-DA-1F-FF-42.
    const std::string mac = MacTextOf(key >> 24, (key >> 16) & 0xFF, (key >> 8) & 0xFF, (key & 0xFF) | 0x0F, 0xFF);
    ASSERT_EQ(LookupOf(mac), VendorTextOf(MamVendorTable.names[i])) << mac;
  }
  std::set<std::uint32_t> iabWithBlocks;
  for (int i = 0; i < IabVendorTable.rowCount; ++i) {
    const std::uint32_t key = IabVendorTable.keys[i];
    const auto first = iabFirstOctet.find(key >> 16);
    ASSERT_NE(first, iabFirstOctet.end()) << "IAB block without a marker row: " << std::hex << key;
    iabWithBlocks.insert(key >> 16);
    // Octet 5 keeps the key's high nibble with a low nibble of F. Key 0x1BC50010 with first octet
    // 0x00 gives 00-1B-C5-00-1F-42.
    const std::string mac = MacTextOf(first->second, (key >> 24) & 0xFF, (key >> 16) & 0xFF, (key >> 8) & 0xFF,
                                      (key & 0xF0) | 0x0F);
    ASSERT_EQ(LookupOf(mac), VendorTextOf(IabVendorTable.names[i])) << mac;
  }
  // Each IAB marker must have at least one block row, or its prefix would only ever give the block
  // miss.
  EXPECT_EQ(iabWithBlocks.size(), iabFirstOctet.size()) << "an IAB marker row without blocks";
}

// --- the tables against the snapshot -----------------------------------------

bool IsRegistrationAuthority(const std::string& name) { return name == "IEEE Registration Authority"; }

TEST(VendorTablesSnapshot, HoldEveryRegistryRow) {
  const auto oui = ReadRegistryCsv(RegistryPath("oui.csv"));
  const auto mam = ReadRegistryCsv(RegistryPath("mam.csv"));
  const auto iab = ReadRegistryCsv(RegistryPath("iab.csv"));
  const auto maS = ReadRegistryCsv(RegistryPath("oui36.csv"));
  ASSERT_FALSE(oui.empty());
  // One row per registry row, plus the one extra row 00-53-45.
  EXPECT_EQ(OuiVendorTable.rowCount, static_cast<int>(oui.size()) + 1);
  EXPECT_EQ(MamVendorTable.rowCount, static_cast<int>(mam.size()));
  EXPECT_EQ(IabVendorTable.rowCount, static_cast<int>(iab.size() + maS.size()));

  std::set<std::string> blockPrefixes;
  for (const auto* rows : {&iab, &maS}) {
    // The first six hex digits of an IAB or MA-S assignment are its 24-bit prefix.
    for (const auto& row : *rows) blockPrefixes.insert(row.assignment.substr(0, 6));
  }
  for (const auto& row : oui) {
    const std::uint32_t key = std::stoul(row.assignment, nullptr, 16);
    const int found = FindVendorRow(OuiVendorTable, ouiRowCount, key);
    ASSERT_GE(found, 0) << row.assignment;
    const char* name = OuiVendorTable.names[found];
    // The registration authority's own rows become markers: an IAB marker where IAB or MA-S blocks
    // use the prefix, otherwise a MA-M marker.
    if (IsRegistrationAuthority(row.name)) {
      EXPECT_STREQ(name, blockPrefixes.contains(row.assignment) ? "I3EIAB/a" : "I3EMAM/a") << row.assignment;
    } else {
      EXPECT_FALSE(IsMarker(name)) << row.assignment;
    }
  }
  for (const auto& row : mam) {
    // The shift moves the assignment's digits above the empty low nibble that every block key has.
    const std::uint32_t key = std::stoul(row.assignment, nullptr, 16) << 4;
    EXPECT_GE(FindVendorRow(MamVendorTable, MamVendorTable.rowCount, key), 0) << row.assignment;
  }
  for (const auto* rows : {&iab, &maS}) {
    for (const auto& row : *rows) {
      // Dropping the first two hex digits removes octet 1, which IAB keys do not hold.
      const std::uint32_t key = std::stoul(row.assignment.substr(2), nullptr, 16) << 4;
      EXPECT_GE(FindVendorRow(IabVendorTable, IabVendorTable.rowCount, key), 0) << row.assignment;
    }
  }
}

TEST(VendorTablesSnapshot, RepeatedPrefixesKeepRegistryOrder) {
  struct Repeated {
    std::uint32_t key;
    std::vector<std::string> names;  // registry order
  };
  // The names are the stored forms, so the country letters stay unreplaced and the order is the
  // registry's.
  const Repeated repeated[] = {
      {0x080030, {"NETWORK RESEARCH CORPORATION/a", "ROYAL MELBOURNE INST OF TECH/j", "CERN/k"}},
      {0x0001C8, {"THOMAS CONRAD CORP./a", "CONRAD CORP./"}},
  };
  for (const Repeated& r : repeated) {
    const int first = FindVendorRow(OuiVendorTable, ouiRowCount, r.key);
    ASSERT_GE(first, 0);
    std::vector<std::string> names;
    // Walks the run of equal keys starting at the first row that FindVendorRow returns.
    for (int i = first; i < OuiVendorTable.rowCount && OuiVendorTable.keys[i] == r.key; ++i) {
      names.push_back(OuiVendorTable.names[i]);
    }
    EXPECT_EQ(names, r.names);
  }
}

}  // namespace
