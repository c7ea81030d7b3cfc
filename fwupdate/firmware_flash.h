// Flashing the BMC's firmware from an S-record image: the checks before the
// flash thread starts, the thread that erases every block of the flash map and
// programs the image, and the process-wide progress status.
#pragma once

#include <cstdint>
#include <string_view>

namespace osm::fwburn {

namespace flash_status {
inline constexpr uint8_t kDone = 100;
inline constexpr uint8_t kEnteringUpdateMode = 112;
inline constexpr uint8_t kUpdateModeEntered = 113;
inline constexpr uint8_t kUpdateModeRefused = 114;
inline constexpr uint8_t kReadyAfterEntryWait = 115;
inline constexpr uint8_t kQueryingState = 116;
inline constexpr uint8_t kStateKnown = 117;
inline constexpr uint8_t kStateQueryFailed = 118;
inline constexpr uint8_t kLeavingUpdateMode = 119;
inline constexpr uint8_t kUpdateModeLeft = 120;
inline constexpr uint8_t kLeavingFailed = 121;
inline constexpr uint8_t kDoneAfterExitWait = 122;
}  // namespace flash_status

// 1 when the flash thread was started, 0 otherwise.
int startFirmwareFlash(std::string_view image);
uint8_t firmwareFlashStatus();

}  // namespace osm::fwburn
