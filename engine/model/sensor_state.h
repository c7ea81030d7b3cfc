// The engine's per-sensor state: last reading, the four alert masks, the last
// mail time and the fan duty, with its 18-byte wire layout (served to the
// console as is).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace osm::engine {

namespace state_layout {
inline constexpr std::size_t kSensorNumber = 0;
inline constexpr std::size_t kReading = 1;  // 4 bytes: raw, sensor status, threshold status, state bits 8-14
inline constexpr std::size_t kBeepMask = 5;
inline constexpr std::size_t kMailMask = 7;
inline constexpr std::size_t kPowerDownMask = 9;
inline constexpr std::size_t kRebootMask = 11;
inline constexpr std::size_t kLastMailTime = 13;
inline constexpr std::size_t kFanDuty = 17;
inline constexpr std::size_t kSize = 18;
}  // namespace state_layout

// A set alert flag is stored as a mask of the two critical threshold bits.
inline constexpr uint16_t kCriticalMask = 0x12;

struct SensorState {
  uint8_t sensorNumber = 0;
  std::array<uint8_t, 4> reading{};
  uint16_t beepMask = 0;
  uint16_t mailMask = 0;
  uint16_t powerDownMask = 0;
  uint16_t rebootMask = 0;
  uint32_t lastMailTime = 0;  // wall-clock seconds since 1970
  uint8_t fanDuty = 0;

  uint8_t raw() const { return reading[0]; }
  // Reading bytes 3-4 as a little-endian word: threshold bits or discrete states.
  uint16_t statusWord() const { return static_cast<uint16_t>(reading[2] | (reading[3] << 8)); }

  bool operator==(const SensorState&) const = default;
};

using SensorStateBytes = std::array<uint8_t, state_layout::kSize>;

SensorStateBytes encodeSensorState(const SensorState& state);
SensorState decodeSensorState(std::span<const uint8_t, state_layout::kSize> bytes);

}  // namespace osm::engine
