/*
 * Maps a configured watchdog name to its driver. Both W83627HF names share one driver, and the
 * Linux name opens the kernel's watchdog device instead of using the SMBus device. Any other name
 * gives null.
 */
#include "board_watchdog.h"

#include "chip_params.h"
#include "linux_watchdog.h"
#include "pc87417_watchdog.h"
#include "w83627hf_watchdog.h"

namespace osm::hw {

std::unique_ptr<BoardWatchdog> selectWatchdog(std::string_view name, SmbDevice& device) {
  if (equalsIgnoringCase(name, "W83627HF") || equalsIgnoringCase(name, "W83627HF_2")) return std::make_unique<W83627hfWatchdog>(device);
  if (equalsIgnoringCase(name, "PC87417")) return std::make_unique<Pc87417Watchdog>(device);
  if (equalsIgnoringCase(name, kLinuxWatchdogName)) return std::make_unique<LinuxWatchdog>(linuxWatchdogDevice());
  return nullptr;
}

}  // namespace osm::hw
