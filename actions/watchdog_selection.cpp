#include "watchdog_selection.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "smb_device.h"
#include "w83627hf_watchdog.h"

namespace osm::act {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int armW83627hf(int count, int mode) {
  hw::SmbDevice device;
  return device.Open() && armW83627hfWatchdog(device, count, mode) ? 1 : 0;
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

int WatchdogSelection::arm(int count, int mode) {
  Arm routine = arm_.load();
  return routine ? routine(count, mode) : 0;
}

int WatchdogSelection::disarm() {
  Disarm routine = disarm_.load();
  return routine ? routine() : 0;
}

}  // namespace osm::act
