// The W83627HF watchdog timer (logical device 8 of the Super-I/O chip at 2Eh/2Fh).
// Each routine runs the whole configuration sequence on an open device; the first
// failed access ends it, without the exit key.
#pragma once

#include <cstdint>

#include "smb_device.h"

namespace osm::act {

namespace w83627hf {
inline constexpr uint32_t kIndexPort = 0x2E;
inline constexpr uint8_t kEnterKey = 0x87;  // written twice
inline constexpr uint8_t kExitKey = 0xAA;
inline constexpr uint8_t kRegLogicalDevice = 0x07;
inline constexpr uint8_t kRegPinMultiplex = 0x2B;  // bit 4 routes the WDTO pin
inline constexpr uint8_t kRegActivate = 0x30;      // bit 0
inline constexpr uint8_t kRegControl = 0xF5;       // bit 3 minutes, bit 2 set on arming
inline constexpr uint8_t kRegCount = 0xF6;
inline constexpr uint8_t kRegStatus = 0xF7;
inline constexpr uint8_t kWatchdogDevice = 0x08;
}  // namespace w83627hf

// Arms with the low 8 bits of `count`; bit 0 of `mode` counts in minutes.
bool armW83627hfWatchdog(hw::SmbDevice& device, int count, int mode);
bool disarmW83627hfWatchdog(hw::SmbDevice& device);

}  // namespace osm::act
