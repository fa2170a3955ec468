#pragma once
// Addresses of the test lab. Everything lives in network namespaces that the
// lab script creates (tests/netlab/netlab); the ranges are 198.18.0.0/15, the
// block reserved for network benchmarking, which nothing outside routes.
// tests/netlab/netlab builds exactly these hosts; keep the two in step.

namespace netlab {

struct LabHost {
  const char* role;  // namespace suffix: the namespace is "<lab>-<role>"
  const char* ip;
  const char* mac;   // MacText form
};

// The scanner's own namespace: two addresses on two interfaces, in this
// interface order. Default route through the router; resolver: the lab DNS.
inline constexpr LabHost kScannerLan1{"scan", "198.18.1.10", "00-1B-21-01-00-0A"};  // eth0, Intel
inline constexpr LabHost kScannerLan2{"scan", "198.18.2.10", "00-E0-4C-02-00-0A"};  // eth1, Realtek
inline constexpr const char* kLan1Mask = "255.255.255.0";
inline constexpr const char* kLan2Mask = "255.255.255.0";

// LAN 1, 198.18.1.0/24
inline constexpr LabHost kRouterLan1{"rtr", "198.18.1.1", "F4-F2-6D-01-00-01"};  // also 198.18.3.1, 198.18.4.1
inline constexpr LabHost kDns{"dns", "198.18.1.53", "B8-27-EB-01-00-35"};        // dnsmasq
inline constexpr LabHost kAlpha{"h20", "198.18.1.20", "00-25-9E-01-00-20"};      // PTR alpha.lab.example
inline constexpr LabHost kBravo{"h21", "198.18.1.21", "00-1B-21-01-00-21"};      // PTR bravo.lab.example
inline constexpr LabHost kNoName{"h22", "198.18.1.22", "00-55-DA-1A-00-22"};     // no PTR, no agent
inline constexpr LabHost kNmbd{"nmbd", "198.18.1.30", "3C-97-0E-01-00-30"};      // nmbd, NetBIOS name NMBDHOST
inline constexpr LabHost kResponder{"nbr", "198.18.1.31", "00-1C-42-01-00-31"};  // node-status responder, WINHOST
inline constexpr LabHost kAgent{"snmp", "198.18.1.40", "00-1A-2B-01-00-40"};     // snmpd, sysName lab-agent
inline constexpr const char* kSilentLan1 = "198.18.1.99";                        // nobody

// LAN 2, 198.18.2.0/24 (the scanner's second interface)
inline constexpr LabHost kLan2Host{"h2x", "198.18.2.20", "00-25-9E-02-00-20"};

// LAN 3, 198.18.3.0/24, behind the router: outside the scanner's subnets.
inline constexpr LabHost kRouterLan3{"rtr", "198.18.3.1", "F4-F2-6D-03-00-01"};
inline constexpr LabHost kRemoteResponder{"r30", "198.18.3.30", "00-1C-42-03-00-30"};  // node-status responder, REMOTEWIN
inline constexpr LabHost kRemoteNmbd{"r31", "198.18.3.31", "3C-97-0E-03-00-31"};       // nmbd, REMOTESMB
inline constexpr LabHost kRemoteAgent{"r40", "198.18.3.40", "00-1A-2B-03-00-40"};      // snmpd, sysName remote-agent
inline constexpr const char* kSilentLan3 = "198.18.3.99";
// A hostile host (our name responder): by SNMP and reverse DNS it gives
// names with control bytes (a CR LF that would forge a report line, escape
// sequences, BEL, DEL) and HTML markup. The lab DNS forwards its reverse
// name to it; glibc's resolver refuses such a PTR name, so a scan falls
// back to the SNMP name. No NetBIOS: its MAC comes by SNMP.
inline constexpr LabHost kHostile{"evil", "198.18.3.66", "00-0C-29-03-00-42"};
inline constexpr const char* kHostileSysName = "lab\r\n9.    198.18.3.99       forged\x1b[2J\x07\x7f\"<i>";
inline constexpr const char* kHostilePtr = "evil\r\n1.\x1b[31mforged.lab.example";

// LAN 4, 198.18.4.0/24, behind the router like LAN 3. One node-status
// responder (NetBIOS name NBVARIANT, one MAC) holds four addresses; the
// number of name entries in its answer depends on the address asked, so that
// short, long (over 256 bytes) and over-long name tables can be tried.
inline constexpr LabHost kRouterLan4{"rtr", "198.18.4.1", "F4-F2-6D-04-00-01"};
inline constexpr LabHost kVariantNames0{"nbv", "198.18.4.100", "00-1C-42-04-00-64"};   // 0 names, 103 bytes
inline constexpr LabHost kVariantNames3{"nbv", "198.18.4.103", "00-1C-42-04-00-64"};   // 3 names, 157 bytes
inline constexpr LabHost kVariantNames10{"nbv", "198.18.4.110", "00-1C-42-04-00-64"};  // 10 names, 283 bytes
inline constexpr LabHost kVariantNames11{"nbv", "198.18.4.111", "00-1C-42-04-00-64"};  // 11 names, 301 bytes
inline constexpr const char* kVariantNetBiosName = "NBVARIANT";

inline constexpr const char* kAlphaPtr = "alpha.lab.example";
inline constexpr const char* kBravoPtr = "bravo.lab.example";
inline constexpr const char* kAgentSysName = "lab-agent";
inline constexpr const char* kRemoteAgentSysName = "remote-agent";
inline constexpr const char* kSnmpCommunity = "public";

}  // namespace netlab
