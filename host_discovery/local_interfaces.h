#pragma once
#include <cstdint>

namespace host_discovery {

inline constexpr int kMaxLocalAddresses = 32;

// The machine's own IPv4 addresses, filled once while the main dialog starts
// and read afterwards without a lock (only the UI thread writes it).
struct LocalInterfaceTable {
  char ipText[kMaxLocalAddresses][16];
  char macText[kMaxLocalAddresses][20];
  char netmaskText[kMaxLocalAddresses][16];
  uint32_t ipValue[kMaxLocalAddresses];  // network byte order; 0 after the last
  int32_t addressCount;
  char hostName[256];
  char localVendorText[128];
};

extern LocalInterfaceTable localInterfaces;

// Fills hostName, ipValue and ipText with the machine's addresses (at most
// 32); returns how many, or -1. Callers zero ipValue and ipText first.
int32_t CollectLocalAddresses();

// Writes the netmask of the adapter that holds ipText into the caller's
// 16-byte buffer: 0, or -1 (buffer untouched) when no adapter holds it.
int32_t LookupNetmask(const char* ipText, char* netmaskText);

}  // namespace host_discovery
