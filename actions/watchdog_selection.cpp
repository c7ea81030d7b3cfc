/*
 * Binds the two watchdog slots to W83627HF routines when a matching chip type is chosen. Each
 * routine opens its own SmbDevice, runs the arming or disarming sequence, and returns 1 on success
 * or 0 on any failure.
 */
#include "watchdog_selection.h"

#include "smb_device.h"
#include "text_case.h"
#include "w83627hf_arming.h"

namespace osm::act {
namespace {

int armW83627hf(int count, int flags) {
  hw::SmbDevice device;
  // If Open fails, the && skips the sequence, so no register is touched.
  return device.Open() && armW83627hfWatchdog(device, count, flags) ? 1 : 0;
}

int disarmW83627hf() {
  hw::SmbDevice device;
  return device.Open() && disarmW83627hfWatchdog(device) ? 1 : 0;
}

}  // namespace

bool WatchdogSelection::select(std::string_view chipType) {
  if (!equalsIgnoringCase(chipType, "w83627hf") && !equalsIgnoringCase(chipType, "w83627hf_2")) return false;
  arm_ = &armW83627hf;
  disarm_ = &disarmW83627hf;
  return true;
}

int WatchdogSelection::arm(int count, int flags) {
  Arm routine = arm_.load();
  return routine ? routine(count, flags) : 0;
}

int WatchdogSelection::disarm() {
  Disarm routine = disarm_.load();
  return routine ? routine() : 0;
}

}  // namespace osm::act
