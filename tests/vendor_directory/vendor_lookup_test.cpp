/*
 * Tests the MAC-to-vendor lookup over the built-in tables. LookupVendor finds the 24-bit prefix
 * row, and where that row is a marker it takes the vendor from the MA-M or IAB block table
 * instead. WriteVendorText then turns a trailing country letter into the country's name.
 * Parameterised cases pin the texts of chosen snapshot rows, misses and accepted input forms.
 * Further tests cover LookupVendorByOui stopping at the marker, lookups from many threads without
 * a lock, ParseHexText, the block-key functions, and truncation at kVendorTextSize.
 */
#include "vendor_directory/vendor_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "vendor_directory/vendor_search.h"

using namespace vendor_directory;

namespace {

// The MacText goes into a heap block of its exact size, so AddressSanitizer
// reports any read past its terminator.
std::string Lookup(const char* macText) {
  // The copy keeps the terminator, so the heap block ends exactly at the NUL and one more byte
  // read is out of bounds.
  const std::vector<char> exact(macText, macText + std::strlen(macText) + 1);
  char vendorText[kVendorTextSize];
  // Filling with 'x' means the result can only end where the lookup writes its own terminator,
  // never at a stray zero left on the stack.
  std::memset(vendorText, 'x', sizeof vendorText);
  // LookupVendor writes into the caller's buffer and returns that same pointer, and the next line
  // checks that both hold.
  char* result = LookupVendor(exact.data(), vendorText);
  EXPECT_EQ(result, vendorText);
  return vendorText;
}

// --- LookupVendor over the built-in tables ------------------------------------

struct LookupCase {
  const char* name;
  // Input MAC text, passed through Lookup so that any over-read is caught.
  const char* macText;
  // Full expected vendor text, with the country letter already replaced.
  const char* vendorText;
};

// Makes gtest print the MAC text of a failing case rather than the raw bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.macText; }

class LookupVendorCases : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupVendorCases, GivesVendorText) {
  EXPECT_EQ(Lookup(GetParam().macText), GetParam().vendorText);
}

// The last argument turns each case's name into its test-name suffix, so names must be unique
// identifiers. The two miss texts differ as stored: a prefix with no 24-bit row gives "Unkonwn",
// while a marker prefix whose block has no row gives "Unknown". An empty text, or one cut short by
// a non-hex character, still yields a key (zero here) and finds the first row. In "00-25\"9E" the
// quote ends the key after 00-25, so it misses 00-25-9E's row.
INSTANTIATE_TEST_SUITE_P(
    Snapshot, LookupVendorCases,
    testing::Values(
        // 24-bit rows: letter replaced by its country, other names as stored.
        LookupCase{"FirstRowKeyZero", "00-00-00-00-00-00", "施乐公司(XEROX)/美国"},
        LookupCase{"OverlayWording", "00-25-9E-12-34-56", "华为技术(HuaWei)/中国"},
        LookupCase{"OverlayCoversEveryPrefixOfTheAssignee", "F4-C7-14-00-00-01", "华为技术(HuaWei)/中国"},
        LookupCase{"RepeatedPrefixFirstRowWins", "08-00-30-12-34-56", "NETWORK RESEARCH CORPORATION/美国"},
        LookupCase{"RepeatedPrefixTwoRows", "00-01-C8-00-00-01", "THOMAS CONRAD CORP./美国"},
        LookupCase{"ExtraRowWithoutCountry", "00-53-45-00-00-01", "虚拟接口专用地址/"},
        LookupCase{"PrivateHasNoCountry", "11-00-AA-00-00-00", "PRIVATE/"},
        LookupCase{"CountryWrittenOut", "7C-83-06-00-00-00", "Glen Dimplex Nordic as/挪威"},
        LookupCase{"OrdinaryRowSharingIabLowOctets", "48-D8-55-00-00-01", "Telvent/西班牙"},
        LookupCase{"LastRegistryRowIsMarker", "FC-FF-AA-00-00-01", "Unknown"},
        // MA-M refinement.
        LookupCase{"MamBlockLow", "00-55-DA-10-00-00", "酷银科技(KoolPOS)/中国"},
        LookupCase{"MamBlockHigh", "00-55-DA-1F-FF-FF", "酷银科技(KoolPOS)/中国"},
        LookupCase{"MamNeighbourBlock", "00-55-DA-00-00-00", "Shinko Technos/日本"},
        LookupCase{"MamPrivateBlock", "00-55-DA-F3-00-00", "PRIVATE/"},
        LookupCase{"MamBlocksWithoutOuiRow", "1C-87-74-10-00-00", "Unkonwn"},
        // IAB and MA-S refinement; the written-out country stays.
        LookupCase{"IabCountryWrittenOut", "00-1B-C5-00-1A-BC", "OpenRB.com, Direct SIA/拉脱维亚"},
        LookupCase{"IabLetterCountry", "00-50-C2-FF-F5-00", "MSR-Solutions GmbH/德国"},
        LookupCase{"IabFirstBlockOfPrefix", "00-1B-C5-00-00-00", "Converging Systems Inc./美国"},
        LookupCase{"MaSBlock", "70-B3-D5-F2-F0-00", "TELEPLATFORMS/俄罗斯"},
        LookupCase{"IabPrefixWithoutTheBlock", "40-D8-55-FF-F0-00", "Unknown"},
        // Misses.
        LookupCase{"GroupAddress", "01-00-5E-00-00-01", "Unkonwn"},
        LookupCase{"Broadcast", "FF-FF-FF-FF-FF-FF", "Unkonwn"},
        // Input forms.
        LookupCase{"LowerCaseAndColons", "00:55:da:1f:00:00", "酷银科技(KoolPOS)/中国"},
        LookupCase{"LowerCaseIab", "00-1b-c5-00-1a-bc", "OpenRB.com, Direct SIA/拉脱维亚"},
        LookupCase{"EmptyText", "", "施乐公司(XEROX)/美国"},
        LookupCase{"NonHexEndsKeyEarly", "0G-00-00-00-00-00", "施乐公司(XEROX)/美国"},
        LookupCase{"EightDigitsWithoutSeparators", "0055DA10", "Unkonwn"},
        LookupCase{"QuoteEndsThePrefix", "00-25\"9E-00-00-00", "RAMTEK CORP./美国"},
        // A text too short to name its block gets the block miss, and nothing
        // past its end is read.
        LookupCase{"ShortTextMamPrefix", "00-55-DA", "Unknown"},
        LookupCase{"ShortTextIabPrefix", "00-1B-C5-00-1", "Unknown"},
        LookupCase{"ShortTextJustNamesIabBlock", "00-1B-C5-00-1A", "OpenRB.com, Direct SIA/拉脱维亚"},
        LookupCase{"ShortTextTwoDigits", "00", "施乐公司(XEROX)/美国"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

// LookupVendorByOui goes no further than the 24-bit row, so marker prefixes return the marker's
// own text with its letter replaced ("I3EMAM/a" becomes "I3EMAM/美国") rather than a block vendor.
// Repeated prefixes still give their first row.
TEST(LookupVendorByOui, StopsAtTheMarker) {
  char vendorText[kVendorTextSize];
  EXPECT_STREQ(LookupVendorByOui("00-55-DA-10-00-00", vendorText), "I3EMAM/美国");
  EXPECT_STREQ(LookupVendorByOui("00-50-C2-FF-F5-00", vendorText), "I3EIAB/美国");
  EXPECT_STREQ(LookupVendorByOui("08-00-30-00-00-00", vendorText), "NETWORK RESEARCH CORPORATION/美国");
  EXPECT_STREQ(LookupVendorByOui("01-00-5E-00-00-01", vendorText), "Unkonwn");
}

// Probe threads and the UI thread look up at once without a lock.
TEST(LookupVendor, ManyThreadsGetTheSameTextsAsOne) {
  // The list mixes plain rows, MA-M and IAB refinement, a marker without its block, a miss and
  // colon input, so every path of the lookup runs at the same time.
  const std::vector<std::string> macs = {"00-00-00-00-00-00", "00-55-DA-1F-00-00", "00-1B-C5-00-1A-BC",
                                         "08-00-30-12-34-56", "FC-FF-AA-00-00-01", "01-00-5E-00-00-01",
                                         "00:50:c2:ff:f5:00", "48-D8-55-00-00-01"};
  std::vector<std::string> expected;
  // Expected texts come from one thread first, before any thread is started.
  for (const std::string& mac : macs) expected.push_back(Lookup(mac.c_str()));

  constexpr int kThreads = 8;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own buffer, so a mismatch can only come from state shared inside the
    // lookup. Offsetting by t makes threads hit different MACs in the same round.
    threads.emplace_back([&, t] {
      char vendorText[kVendorTextSize];
      for (int round = 0; round < 2000; ++round) {
        const std::size_t i = (round + t) % macs.size();
        // Counting into a per-thread slot keeps every check on the main thread, after all joins.
        if (expected[i] != LookupVendor(macs[i].c_str(), vendorText)) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// --- ParseHexText ---------------------------------------------------------------

struct HexCase {
  const char* name;
  const char* text;
  int result;
  unsigned value;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseHexTextCases : public testing::TestWithParam<HexCase> {};

// ParseHexText returns 1 only when the whole text is at most eight hex digits. A non-digit gives 0
// but still writes the earlier digits at their places, as if the rest were zeros: "12G4" has four
// places, so it yields 0x1200. A text of nine characters leaves the value untouched. The value
// starts as 0xDEADBEEF so that "untouched" differs from "written as zero".
TEST_P(ParseHexTextCases, ReadsDigits) {
  unsigned value = 0xDEADBEEF;
  EXPECT_EQ(ParseHexText(GetParam().text, &value), GetParam().result);
  EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHexTextCases,
    testing::Values(HexCase{"Empty", "", 1, 0},
                    HexCase{"OneDigit", "7", 1, 0x7},
                    HexCase{"MixedCase", "aBcDeF", 1, 0xABCDEF},
                    HexCase{"EightDigits", "FFFFFFFF", 1, 0xFFFFFFFF},
                    HexCase{"LeadingZeros", "0055DA10", 1, 0x0055DA10},
                    // Too long: value untouched.
                    HexCase{"NineDigits", "123456789", 0, 0xDEADBEEF},
                    // A non-digit ends the text; the digits before it keep their places.
                    HexCase{"StopsAtNonDigit", "12G4", 0, 0x1200},
                    HexCase{"StopsAtFirst", "-1", 0, 0},
                    HexCase{"SeparatorInside", "00-1B", 0, 0x00000}),
    [](const testing::TestParamInfo<HexCase>& info) { return info.param.name; });

// --- keys and the country rule --------------------------------------------------

TEST(BlockKeys, TakeTheRightOctetsAndClearTheLowNibble) {
  std::uint32_t key = 0;
  // A MA-M key is octets 1 to 3 plus octet 4 with its low nibble cleared: 00-55-DA-1F gives
  // 0x0055DA10.
  ASSERT_TRUE(MamKeyOfMacText("00-55-DA-1F-FF-FF", &key));
  EXPECT_EQ(key, 0x0055DA10u);
  // An IAB key is octets 2 to 5 with the low nibble cleared: 1B-C5-00-1A gives 0x1BC5001A, which
  // becomes 0x1BC50010.
  ASSERT_TRUE(IabKeyOfMacText("00-1B-C5-00-1A-BC", &key));
  EXPECT_EQ(key, 0x1BC50010u);
  ASSERT_TRUE(IabKeyOfMacText("aa:bb:cc:dd:ef:01", &key));
  EXPECT_EQ(key, 0xBBCCDDE0u);
  // Texts too short to reach the needed nibble return false, so no key is made from a guess.
  EXPECT_FALSE(MamKeyOfMacText("00-55-DA-1", &key));
  EXPECT_FALSE(IabKeyOfMacText("00-1B-C5-00-1", &key));
  // The 24-bit key accepts colons, lower case, or no separators at all.
  EXPECT_EQ(OuiKeyOfMacText("a4:e3:1b:00:00:00"), 0xA4E31Bu);
  EXPECT_EQ(OuiKeyOfMacText("A4E31B"), 0xA4E31Bu);
}

struct CountryCase {
  const char* name;
  const char* stored;
  const char* vendorText;
};

void PrintTo(const CountryCase& c, std::ostream* os) { *os << c.stored; }

class CountryRule : public testing::TestWithParam<CountryCase> {};

// Only a lower-case letter right after the last slash is replaced. "Triax A/S/p" keeps its inner
// slash, while an upper-case letter, an empty country or a written-out country stays as stored.
TEST_P(CountryRule, ReplacesOnlyATrailingLetter) {
  char vendorText[kVendorTextSize];
  EXPECT_STREQ(WriteVendorText(GetParam().stored, vendorText), GetParam().vendorText);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CountryRule,
    testing::Values(CountryCase{"LetterA", "施乐公司(XEROX)/a", "施乐公司(XEROX)/美国"},
                    CountryCase{"LetterZ", "Maker/z", "Maker/巴西"},
                    CountryCase{"SlashInsideMaker", "Triax A/S/p", "Triax A/S/丹麦"},
                    CountryCase{"NoCountry", "PRIVATE/", "PRIVATE/"},
                    CountryCase{"WrittenOut", "OpenRB.com, Direct SIA/拉脱维亚", "OpenRB.com, Direct SIA/拉脱维亚"},
                    CountryCase{"UpperCaseIsNoCode", "Maker/A", "Maker/A"},
                    CountryCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<CountryCase>& info) { return info.param.name; });

// Sixty three-byte characters plus the tail exceed the buffer. The copy must stop at a whole
// character below kVendorTextSize, so both tails give the same 126 bytes and the country is
// dropped.
TEST(CountryRule, NeverOverrunsTheBufferNorCutsACharacter) {
  // 60 three-byte characters, "/" and a letter: 182 bytes stored.
  std::string stored;
  for (int i = 0; i < 60; ++i) stored += "中";
  for (const char* tail : {"/h", "/"}) {
    SCOPED_TRACE(tail);
    const std::string name = stored + tail;
    // The extra 16 bytes, filled with '#', act as a guard zone that shows any write past
    // kVendorTextSize.
    char vendorText[kVendorTextSize + 16];
    std::memset(vendorText, '#', sizeof vendorText);
    WriteVendorText(name.c_str(), vendorText);
    const std::size_t length = std::strlen(vendorText);
    EXPECT_EQ(length, 126u);  // 42 whole characters; a 43rd would need 129 bytes
    EXPECT_EQ(vendorText[kVendorTextSize], '#');
    EXPECT_EQ(std::string(vendorText), stored.substr(0, 126));
  }
}

}  // namespace
