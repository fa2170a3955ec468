// The engine's neighbour-table port over the platform layer. Kept apart from
// scan_engine.cpp so that the engine's tests link without the platform side.
#include "host_discovery/scan_engine.h"

namespace host_discovery {

namespace {

class PlatformNeighbourTable final : public NeighbourTablePort {
 public:
  int ReadNeighbourTable(std::vector<platform::NeighbourRow>& rows) override {
    return platform::ReadNeighbourTable(rows);
  }
  int FlushNeighbourTable(uint32_t interfaceIndex) override { return platform::FlushNeighbourTable(interfaceIndex); }
  int AddStaticArpEntry(const std::string& ipText, const std::string& macText) override {
    return platform::AddStaticArpEntry(ipText, macText);
  }
  int RestoreStaticEntry(const platform::NeighbourRow& row) override { return platform::RestoreStaticEntry(row); }
};

}  // namespace

NeighbourTablePort& SystemNeighbourTable() {
  static PlatformNeighbourTable table;
  return table;
}

}  // namespace host_discovery
