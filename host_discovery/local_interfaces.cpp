/*
 * Fills the process-wide localInterfaces table. CollectLocalAddresses opens a sockets session,
 * stores the host name, then stores up to 32 own IPv4 addresses as values and dotted text through
 * StoreLocalAddresses. LookupNetmask then finds each stored address's mask in the adapter list
 * through FindNetmask, so the address list has to be collected first.
 */
#include "host_discovery/local_interfaces.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "host_discovery/local_interfaces_fill.h"
#include "host_discovery/udp_exchange.h"
#include "platform/wire/address_text.h"
#include "platform/network/local_host.h"

namespace host_discovery {

LocalInterfaceTable localInterfaces;

namespace {

// The table's address fields hold 15 characters and their zero.
void WriteDotted(uint32_t networkOrder, char* text) {
  const std::string dotted = platform::DottedTextOfNetworkOrder(networkOrder);
  // Copies the terminator too; dotted IPv4 text is at most 15 characters, so it fits the 16-byte
  // field.
  std::memcpy(text, dotted.c_str(), dotted.size() + 1);
}

}  // namespace

int32_t StoreLocalAddresses(LocalInterfaceTable& table, const std::vector<uint32_t>& addresses) {
  int32_t stored = 0;
  for (uint32_t value : addresses) {
    // Addresses past the 32nd are dropped without notice.
    if (stored == kMaxLocalAddresses) break;
    table.ipValue[stored] = value;
    WriteDotted(value, table.ipText[stored]);
    ++stored;
  }
  return stored;
}

int32_t FindNetmask(const std::vector<platform::Adapter>& adapters, const char* ipText,
                    char* netmaskText) {
  const uint32_t target = ::inet_addr(ipText);
  for (const platform::Adapter& adapter : adapters) {
    for (const platform::AdapterAddress& entry : adapter.addresses) {
      if (::inet_addr(entry.ipText.c_str()) != target) continue;
      // The mask text is parsed and written back from its value, so the stored text is always
      // dotted form.
      WriteDotted(::inet_addr(entry.maskText.c_str()), netmaskText);
      return 0;
    }
  }
  return -1;
}

int32_t CollectLocalAddresses() {
  SocketsSession sockets;
  if (!sockets.started()) return -1;
  std::string name;
  if (!platform::GetLocalHostName(name)) return -1;
  // A 300-byte name keeps 255 bytes; the memset leaves the last byte zero as the terminator.
  const size_t kept = name.size() < sizeof localInterfaces.hostName - 1
                          ? name.size()
                          : sizeof localInterfaces.hostName - 1;
  std::memset(localInterfaces.hostName, 0, sizeof localInterfaces.hostName);
  std::memcpy(localInterfaces.hostName, name.data(), kept);
  const std::vector<uint32_t> addresses = platform::OwnIpv4Addresses();
  // The host name has already been written when this returns -1.
  if (addresses.empty()) return -1;
  return StoreLocalAddresses(localInterfaces, addresses);
}

int32_t LookupNetmask(const char* ipText, char* netmaskText) {
  return FindNetmask(platform::ListAdapters(), ipText, netmaskText);
}

}  // namespace host_discovery
