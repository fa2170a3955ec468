#pragma once
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Row types as the ARP cache reports them.
enum NeighbourType : int {
  kNeighbourOther = 1,
  kNeighbourInvalid = 2,
  kNeighbourDynamic = 3,
  kNeighbourStatic = 4,
};

struct NeighbourRow {
  uint32_t interfaceIndex = 0;
  uint32_t address = 0;  // IPv4, network byte order
  uint8_t physAddr[8] = {};
  uint32_t physLen = 0;
  int type = kNeighbourInvalid;
};

// The IPv4 neighbour (ARP) table of every interface, in the kernel's order.
// Returns 0 on success, a negative value when the table cannot be read.
int ReadNeighbourTable(std::vector<NeighbourRow>& rows);

// Deletes every IPv4 neighbour entry of one interface, static ones included.
// Returns 0 on success. Needs CAP_NET_ADMIN. Through the network helper
// (net_means.h) only the entries the kernel learnt go; static entries stay,
// and the scan has nothing to put back (RestoreStaticEntry).
int FlushNeighbourTable(uint32_t interfaceIndex);

// What the neighbour-table calls return when the kernel refused the request
// for want of cap_net_admin.
inline constexpr int kNeighbourNotPermitted = -EPERM;

// True for an error of a neighbour-table call that means the process lacks
// the privilege to change the table (EPERM or EACCES from the kernel).
inline bool IsPermissionRefusal(int error) { return error == -EPERM || error == -EACCES; }

// AddStaticArpEntry's result when the network helper refused the entry
// because the address did not answer its ARP request with that MAC
// (outside the range of the kernel's negative errno values).
inline constexpr int kStaticEntryUnconfirmed = -1000;

// AddStaticArpEntry's result when the network helper refused the entry by
// its rules: the address already has a permanent entry with another MAC
// (which stays), the MAC is a group or zero address, the address is the
// machine's own or a local subnet's network or broadcast address, or the
// helper has made as many entries as one process may.
inline constexpr int kStaticEntryRefused = -1001;

// Adds or replaces a permanent (static) entry binding ip to the MAC given as
// text ("00-1B-21-0A-0B-0C" or with ':'), on the interface whose route
// reaches ip. Returns 0 on success, negative on a malformed text, a
// destination with no route, or a refused request. No shell, no tool.
// Through the network helper (net_means.h) the address must have answered
// the helper's ARP request with that MAC (else kStaticEntryUnconfirmed); an
// existing permanent entry is never changed to another MAC, and group or
// zero MACs, the machine's own and its subnets' network and broadcast
// addresses are refused (kStaticEntryRefused for each).
int AddStaticArpEntry(const std::string& ipText, const std::string& macText);

// Puts a saved static entry back exactly as it was read: its address, its
// hardware address (whatever it is, zero included) and its interface. None
// of AddStaticArpEntry's checks: an entry the kernel held may be put back.
// Returns 0 on success, negative when the kernel refuses. Through the
// network helper it does nothing and succeeds: the helper's flush removed
// no permanent entry.
int RestoreStaticEntry(const NeighbourRow& row);

}  // namespace platform
