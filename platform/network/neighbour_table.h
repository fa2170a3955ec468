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

// Deletes the IPv4 neighbour entries of one interface that the kernel
// learnt by itself. Static (permanent) and noarp entries, and those that a
// bridge or routing daemon put in (externally learnt, managed), stay, so the
// scan has nothing to put back (RestoreStaticEntry). Returns 0 on success.
// Needs CAP_NET_ADMIN, or the network helper (net_means.h).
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

// AddStaticArpEntry's result when the entry is refused by rule: the address
// already has an entry that the kernel did not learn (permanent, noarp,
// externally learnt or managed) with another MAC, which stays; or, through
// the network helper, the MAC is a group or zero address or one of the
// machine's own, the address is the machine's own or a local subnet's
// network or broadcast address, or the helper has made as many entries as
// one process may.
inline constexpr int kStaticEntryRefused = -1001;

// Adds a permanent (static) entry binding ip to the MAC given as text
// ("00-1B-21-0A-0B-0C" or with ':'), on the interface whose route reaches
// ip, in place of an entry the kernel learnt. Returns 0 on success (also
// when an entry that the kernel did not learn already binds ip to that MAC:
// it is left as it is), negative on a malformed text, a destination with no
// route, an entry in the way (kStaticEntryRefused) or a refused request. No
// shell, no tool. Through the network helper (net_means.h) the address must
// also have answered the helper's ARP request with that MAC, and with no
// other (else kStaticEntryUnconfirmed).
int AddStaticArpEntry(const std::string& ipText, const std::string& macText);

// Puts a saved static entry back as it was read, where it is gone: its
// address, its hardware address (whatever it is, zero included) and its
// interface. None of AddStaticArpEntry's checks: an entry the kernel held
// may be put back. An entry that stands there now and that the kernel did
// not learn is left as it is. Returns 0 on success, negative when the kernel
// refuses. Through the network helper it does nothing and succeeds.
int RestoreStaticEntry(const NeighbourRow& row);

}  // namespace platform
