// Makes a chip driver from its type keyword (compared ignoring case), with the
// driver's default parameters; nothing for a keyword it does not know.
#pragma once

#include <memory>
#include <string_view>

#include "hw_monitor.h"

namespace osm::hw {

std::unique_ptr<HwMonitor> createChip(std::string_view keyword, SmbDevice& device);

}  // namespace osm::hw
