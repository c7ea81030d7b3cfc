// The watchdog unit of the PC87417 Super-I/O (logical device 4), found at 0x2E or
// 0x4E. Its I/O base is learned by Get; Set and Put fail until then.
#pragma once

#include <cstdint>

#include "board_watchdog.h"

namespace osm::hw {

namespace pc87417_wdt {
constexpr uint8_t kChipId = 0xEE;
constexpr uint8_t kRegSioConfig = 0x22;  // bit 7 enables the watchdog unit
constexpr uint8_t kLogicalDevice = 4;
constexpr uint32_t kPortControl = 16;  // 1 runs, 0 stops
constexpr uint32_t kPortCount = 17;
constexpr uint32_t kPortConfig = 18;
}  // namespace pc87417_wdt

class Pc87417Watchdog final : public BoardWatchdog {
 public:
  explicit Pc87417Watchdog(SmbDevice& device) : device_(device) {}

  int Get() override;
  // The count is in the unit's own unit; the flags are not used.
  int Set(int count, int flags) override;
  int Put() override;

  uint32_t base() const { return base_; }

 private:
  SmbDevice& device_;
  uint32_t base_ = 0;
};

}  // namespace osm::hw
