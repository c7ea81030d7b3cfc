// The watchdog the remote procedures arm and the monitor pats: the board's,
// through the hardware access library, or the BMC's. Every request holds the
// watchdog lock, which nests outside the library lock (engine_locks.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "hardware_library_binding.h"

namespace osm::engine {

class Watchdog {
 public:
  Watchdog(std::mutex& watchdogLock, HardwareLibraryBinding& hardware) : lock_(watchdogLock), hw_(hardware) {}

  // Start-up, before the monitor and the procedures run: the board's watchdog
  // counts as available when it answers a probe arm and disarm.
  bool probeBoard();
  // The BMC's watchdog is always there.
  void useBmc();

  bool available() const { return available_; }
  // Arms for `minutes` (its low byte); false when no watchdog is available.
  // The BMC's limit applies in BMC mode.
  bool arm(int32_t minutes);
  // False when no watchdog is available.
  bool disarm();
  // The monitor's pat before each cycle, while armed.
  void pat();
  // At stop: an armed board watchdog is disarmed.
  void stop();

 private:
  enum class Access { kNone, kBoard, kBmc };

  std::mutex& lock_;
  HardwareLibraryBinding& hw_;
  std::atomic<bool> available_{false};
  Access access_ = Access::kNone;  // set at start-up only
  uint8_t minutes_ = 0;            // watchdog lock; 0 while disarmed
};

}  // namespace osm::engine
