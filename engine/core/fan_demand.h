// Automatic fan control's decisions: three temperature sensors (A, B, C) move
// between fan levels with separate thresholds for rising and falling
// temperatures, and each of the three case fans runs at the most urgent level
// any of its sensors asks for. No hardware and no records here: the fan
// controller feeds readings in and drives the fans with the levels out.
#pragma once

#include <array>
#include <cstdint>

namespace osm::engine {

enum class FanLevel : uint8_t { kNone = 0, kFull = 1, kMedium = 2, kLow = 3 };

// The temperature sensors in record-list positions 0, 1 and 2.
enum class FanSensor : uint8_t { kA = 0, kB = 1, kC = 2 };
inline constexpr std::size_t kFanSensorCount = 3;
inline constexpr std::size_t kControlledFanCount = 3;  // fan 1, fan 2, fan 3

// Raw reading units, compared as signed bytes.
struct FanThresholds {
  int8_t riseToMedium;
  int8_t riseToFull;
  int8_t fallToMedium;
  int8_t fallToLow;
};

inline constexpr std::array<FanThresholds, kFanSensorCount> kFanThresholds = {{
    {77, 81, 78, 74},  // A
    {63, 68, 64, 59},  // B
    {63, 68, 64, 59},  // C
}};

// Which sensors drive which fan: fan 1 by C and A, fan 2 by B and A, fan 3 by all.
inline constexpr std::array<std::array<bool, kFanSensorCount>, kControlledFanCount> kFanDrivers = {{
    {true, false, true},
    {true, true, false},
    {true, true, true},
}};

class FanDemand {
 public:
  // Takes `reading` as the sensor's stored temperature and moves its level
  // when the temperature crossed a threshold in the direction it moved.
  void offer(FanSensor sensor, int8_t reading);

  // The smallest nonzero level the fan's sensors demand, else kNone.
  FanLevel fanLevel(std::size_t fan) const;

  int8_t storedTemperature(FanSensor sensor) const { return stored_[index(sensor)]; }
  void setStoredTemperature(FanSensor sensor, int8_t temperature) { stored_[index(sensor)] = temperature; }
  FanLevel sensorLevel(FanSensor sensor) const { return levels_[index(sensor)]; }
  void setSensorLevel(FanSensor sensor, FanLevel level);

 private:
  static std::size_t index(FanSensor sensor) { return static_cast<std::size_t>(sensor); }

  std::array<int8_t, kFanSensorCount> stored_{};
  std::array<FanLevel, kFanSensorCount> levels_{};
  // [fan][sensor]: the level each sensor asks of the fans it drives.
  std::array<std::array<FanLevel, kFanSensorCount>, kControlledFanCount> demands_{};
};

// The level a sensor at `current` moves to when its temperature goes from
// `before` to `now`; `current` when it does not move.
FanLevel nextFanLevel(FanLevel current, int8_t before, int8_t now, const FanThresholds& thresholds);

}  // namespace osm::engine
