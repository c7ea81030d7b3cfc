#include "board_watchdog.h"

namespace osm::hw {

std::unique_ptr<BoardWatchdog> selectWatchdog(std::string_view /*name*/, SmbDevice& /*device*/) {
  // No watchdog driver is built in yet.
  return nullptr;
}

}  // namespace osm::hw
