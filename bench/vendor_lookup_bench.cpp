// LookupVendor over a fixed mix of 24-bit hits, block hits and misses, side
// by side with a plain linear scan of the same tables (first matching row in
// table order, then a linear scan of the finer table for marker rows).
//
//   vendor_lookup_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wire/address_text.h"
#include "vendor_directory/vendor_lookup.h"
#include "vendor_directory/vendor_search.h"

using namespace vendor_directory;

namespace {

std::string MacText(std::uint32_t o1, std::uint32_t o2, std::uint32_t o3, std::uint32_t o4, std::uint32_t o5) {
  const auto byte = [](std::uint32_t o) { return static_cast<std::uint8_t>(o & 0xFF); };
  return platform::MacText(platform::MacAddress{byte(o1), byte(o2), byte(o3), byte(o4), byte(o5), 0x5A});
}

// 2,048 MACs, shuffled by a fixed stride: half 24-bit hits spread over the
// whole table, a quarter block hits (MA-M and IAB/MA-S), a quarter misses
// (group addresses and unassigned prefixes).
std::vector<std::string> MacMix() {
  std::vector<std::string> hits;
  std::vector<std::string> blocks;
  std::vector<std::string> misses;
  const VendorTable& oui = OuiVendorTable;
  for (int i = 0; i < oui.rowCount && hits.size() < 1024; i += oui.rowCount / 1024) {
    const std::uint32_t key = oui.keys[i];
    hits.push_back(MacText(key >> 16, key >> 8, key, 0x12, 0x34));
  }
  for (int i = 0; i < MamVendorTable.rowCount && blocks.size() < 256; i += MamVendorTable.rowCount / 256) {
    const std::uint32_t key = MamVendorTable.keys[i];
    blocks.push_back(MacText(key >> 24, key >> 16, key >> 8, key | 0x3, 0x77));
  }
  // IAB keys lack their first octet; the mix uses the prefix 00-50-C2.
  for (int i = 0; i < IabVendorTable.rowCount && blocks.size() < 512; ++i) {
    const std::uint32_t key = IabVendorTable.keys[i];
    if ((key >> 16) == 0x50C2 && i % 8 == 0) blocks.push_back(MacText(0x00, 0x50, 0xC2, key >> 8, key | 0x5));
  }
  for (std::uint32_t n = 0; misses.size() < 512; ++n) {
    misses.push_back(n % 2 == 0 ? MacText(0x01, 0x00, 0x5E, n, n >> 8) : MacText(0xFE, n, n >> 8, 0, 0));
  }
  std::vector<std::string> all;
  all.insert(all.end(), hits.begin(), hits.end());
  all.insert(all.end(), blocks.begin(), blocks.end());
  all.insert(all.end(), misses.begin(), misses.end());
  std::vector<std::string> mix(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) mix[(i * 977) % all.size()] = all[i];  // 977 is prime to 2,048
  return mix;
}

int LinearFind(const VendorTable& table, std::uint32_t key) {
  for (int i = 0; i < table.rowCount; ++i) {
    if (table.keys[i] == key) return i;
  }
  return -1;
}

char* LinearLookupVendor(const char* macText, char* vendorText) {
  const int row = LinearFind(OuiVendorTable, OuiKeyOfMacText(macText));
  if (row < 0) {
    std::strcpy(vendorText, kOuiMissText);
    return vendorText;
  }
  WriteVendorText(OuiVendorTable.names[row], vendorText);
  std::uint32_t key = 0;
  const VendorTable* finer = nullptr;
  if (std::strstr(vendorText, kMamMarker) != nullptr && MamKeyOfMacText(macText, &key)) finer = &MamVendorTable;
  else if (std::strstr(vendorText, kIabMarker) != nullptr && IabKeyOfMacText(macText, &key)) finer = &IabVendorTable;
  else return vendorText;
  const int block = LinearFind(*finer, key);
  if (block < 0) {
    std::strcpy(vendorText, kBlockMissText);
    return vendorText;
  }
  return WriteVendorText(finer->names[block], vendorText);
}

template <char* (*Lookup)(const char*, char*)>
void BM_Lookup(benchmark::State& state) {
  static const std::vector<std::string> mix = MacMix();
  char vendorText[kVendorTextSize];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Lookup(mix[i].c_str(), vendorText));
    benchmark::ClobberMemory();
    if (++i == mix.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// Both give the same text for every MAC of the mix; a benchmark of a wrong
// answer would be worthless.
bool SameResults() {
  char a[kVendorTextSize];
  char b[kVendorTextSize];
  for (const std::string& mac : MacMix()) {
    if (std::strcmp(LookupVendor(mac.c_str(), a), LinearLookupVendor(mac.c_str(), b)) != 0) {
      std::fprintf(stderr, "results differ for %s: %s / %s\n", mac.c_str(), a, b);
      return false;
    }
  }
  return true;
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Lookup, LookupVendor)->Name("LookupVendor");
BENCHMARK_TEMPLATE(BM_Lookup, LinearLookupVendor)->Name("LinearScan");

int main(int argc, char** argv) {
  if (!SameResults()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
