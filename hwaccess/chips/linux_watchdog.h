// The running machine's watchdog, where a kernel driver provides one:
// /dev/watchdog (or $OSM_WATCHDOG_DEVICE, e.g. /dev/watchdog1), selected by
// the "<WD>LINUX" line. Opening the device arms it, so only Set opens it;
// each Set while open pats it (and sets the time-out when it changed); Put
// writes the magic close character and closes it, which disarms it.
//
// A driver that cannot be disarmed (nowayout set, or its state not readable
// under /sys/class/watchdog) is refused by Get: the engine's start-up probe
// arms and disarms the watchdog, which must never leave it running unpatted.
#pragma once

#include <string>

#include "board_watchdog.h"
#include "unique_fd.h"

namespace osm::hw {

inline constexpr const char* kLinuxWatchdogName = "LINUX";

// The watchdog device this machine offers, or empty.
std::string linuxWatchdogDevice();

class LinuxWatchdog : public BoardWatchdog {
 public:
  explicit LinuxWatchdog(std::string device) : device_(std::move(device)) {}
  ~LinuxWatchdog() override;

  int Get() override;
  int Set(int count, int flags) override;
  int Put() override;

 private:
  std::string device_;
  UniqueFd fd_;
  int timeoutSeconds_ = 0;
};

}  // namespace osm::hw
