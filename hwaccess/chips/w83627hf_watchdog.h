// The watchdog timer of the W83627HF Super-I/O: logical device 8 behind the
// configuration pair 0x2E/0x2F. Usable on its own over any SmbDevice (the
// action library drives the same chip).
#pragma once

#include <cstdint>

#include "board_watchdog.h"
#include "superio.h"

namespace osm::hw {

namespace w83627hf_wdt {
constexpr uint8_t kChipId = 0x52;
constexpr uint8_t kRegPinMultiplex = 0x2B;  // bit 4 routes the watchdog output pin
constexpr uint8_t kLogicalDevice = 8;
constexpr uint8_t kRegControl = 0xF5;  // bit 3 minutes, bit 2 set on arming
constexpr uint8_t kRegCount = 0xF6;    // 0 stops the counter; writing restarts it
constexpr uint8_t kRegStatus = 0xF7;
constexpr uint8_t kControlMinutes = 0x08;
constexpr uint8_t kControlArm = 0x04;
}  // namespace w83627hf_wdt

class W83627hfWatchdog final : public BoardWatchdog {
 public:
  explicit W83627hfWatchdog(SmbDevice& device) : device_(device) {}

  // Checks the chip id, routes the watchdog pin, stops the counter, clears the
  // status bits it keeps and activates the logical device.
  int Get() override;
  // Arms with `count` (low byte) in seconds, or minutes when bit 0 of flags is set.
  int Set(int count, int flags) override;
  // Deactivates the logical device.
  int Put() override;

 private:
  SmbDevice& device_;
};

}  // namespace osm::hw
