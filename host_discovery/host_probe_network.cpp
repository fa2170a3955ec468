// The probe over the real queries. Kept apart from host_probe.cpp so that
// the engine's tests, which use fake queries, link without the network side.
#include "host_discovery/host_probe.h"
#include "host_discovery/probes.h"
#include "vendor_directory/vendor_lookup.h"

namespace host_discovery {

namespace {

class NetworkQueries final : public HostQueries {
 public:
  int32_t QueryMacByArp(const char* ipText, char* macText) override {
    return host_discovery::QueryMacByArp(ipText, macText);
  }
  int32_t QueryMacByNetBios(const char* ipText, char* macText) override {
    return host_discovery::QueryMacByNetBios(ipText, macText);
  }
  int32_t QueryMacBySnmp(const char* ipText, char* macText) override {
    return host_discovery::QueryMacBySnmp(ipText, macText);
  }
  void LookupVendor(const char* macText, char* vendorText) override {
    vendor_directory::LookupVendor(macText, vendorText);
  }
  void ResolveHostName(const char* ipText, char* hostName) override {
    host_discovery::ResolveHostName(ipText, hostName);
  }
};

}  // namespace

HostQueries& NetworkHostQueries() {
  static NetworkQueries queries;
  return queries;
}

}  // namespace host_discovery
