#include "chip_factory.h"

namespace osm::hw {

std::unique_ptr<HwMonitor> createChip(std::string_view /*keyword*/, SmbDevice& /*device*/) {
  // No chip driver is registered yet: every "<HWM>" block is skipped.
  return nullptr;
}

}  // namespace osm::hw
