// The four data bytes of a Get Sensor Reading reply (after the completion code)
// and the threshold bits of a threshold-based sensor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace osm::ipmi::reading {

inline constexpr std::size_t kRaw = 0;
inline constexpr std::size_t kSensorStatus = 1;
inline constexpr std::size_t kThresholdStatus = 2;  // threshold bits, or discrete states 7..0
inline constexpr std::size_t kDiscreteState = 3;    // discrete states 14..8
inline constexpr std::size_t kSize = 4;

// Sensor status byte.
inline constexpr uint8_t kEventMessagesEnabled = 0x80;
inline constexpr uint8_t kScanningEnabled = 0x40;
inline constexpr uint8_t kReadingUnavailable = 0x20;

// Threshold status byte.
inline constexpr uint8_t kAtOrBelowLowerNonCritical = 0x01;
inline constexpr uint8_t kAtOrBelowLowerCritical = 0x02;
inline constexpr uint8_t kAtOrBelowLowerNonRecoverable = 0x04;
inline constexpr uint8_t kAtOrAboveUpperNonCritical = 0x08;
inline constexpr uint8_t kAtOrAboveUpperCritical = 0x10;
inline constexpr uint8_t kAtOrAboveUpperNonRecoverable = 0x20;
// Both critical thresholds: the mask readable/settable thresholds and alert flags use.
inline constexpr uint8_t kCriticalThresholds = kAtOrBelowLowerCritical | kAtOrAboveUpperCritical;

}  // namespace osm::ipmi::reading
