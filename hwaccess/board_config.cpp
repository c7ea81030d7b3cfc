/*
 * Keeps the board's chip list capped at kMaxChips, makes current the first chip whose ID matches
 * without regard to case, and installs whatever watchdog the caller's selector builds for a name.
 */
#include "board_config.h"

#include "text_util.h"

namespace osm::hw {

bool BoardConfig::appendChip(std::unique_ptr<HwMonitor> chip) {
  if (!chip || chips_.size() >= kMaxChips) return false;
  chips_.push_back(std::move(chip));
  return true;
}

bool BoardConfig::selectChip(std::string_view id) {
  current_ = nullptr;
  for (const auto& chip : chips_) {
    if (equalsIgnoringCase(chip->id(), id)) {
      current_ = chip.get();
      return true;
    }
  }
  return false;
}

void BoardConfig::selectWatchdog(std::string_view name, const WatchdogSelector& selector) {
  // An empty selector, or one that returns nothing, leaves no watchdog, and then the name is not
  // kept either.
  watchdog_ = selector ? selector(name) : nullptr;
  watchdogChip_ = watchdog_ ? std::string(name) : std::string();
}

}  // namespace osm::hw
