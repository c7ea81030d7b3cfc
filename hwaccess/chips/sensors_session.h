// The process's use of libsensors, which keeps one global state: initialised
// by the first holder, cleaned up when the last one lets go, and rescanned on
// demand (a chip that went away or came back). Every rescan makes the chip
// names handed out before it invalid; holders compare generation() and look
// their chip up again. Not thread-safe, like the hardware library that uses it.
#pragma once

#include <sensors/sensors.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace osm::hw {

class SensorsSession {
 public:
  // The shared session, initialising libsensors when no one holds it; null
  // when libsensors cannot start.
  static std::shared_ptr<SensorsSession> acquire();
  ~SensorsSession();
  SensorsSession(const SensorsSession&) = delete;
  SensorsSession& operator=(const SensorsSession&) = delete;

  uint64_t generation() const { return generation_; }
  // Scans the kernel's monitors again; false when libsensors failed to start.
  bool rescan();
  // A rescan unless one ran within the last few seconds: what a failed read asks for.
  void rescanSoon();

  // A detected chip by its full name ("coretemp-isa-0000"), or null.
  const sensors_chip_name* findChip(std::string_view name) const;
  std::vector<const sensors_chip_name*> chips() const;
  // The full name of a detected chip.
  static std::string chipName(const sensors_chip_name& chip);

 private:
  SensorsSession() = default;
  bool start();

  bool started_ = false;
  uint64_t generation_ = 0;
  std::chrono::steady_clock::time_point lastScan_{};
};

}  // namespace osm::hw
