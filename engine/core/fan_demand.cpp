/*
 * Turns temperature readings into fan levels. offer stores a sensor's reading, asks nextFanLevel
 * whether it crossed a threshold in the direction it moved, and on a change copies the new level
 * into the demand of every fan that sensor drives. fanLevel then picks each fan's most urgent
 * demand.
 */
#include "fan_demand.h"

namespace osm::engine {

// With A's thresholds (77, 81, 78, 74), a rise from 76 to 82 at kLow ends at kFull, while a fall
// from 80 to 77 at kFull stops at kMedium. An unchanged reading never moves the level.
FanLevel nextFanLevel(FanLevel current, int8_t before, int8_t now, const FanThresholds& t) {
  FanLevel next = current;
  if (now < before) {
    if (current == FanLevel::kNone || current == FanLevel::kFull) {
      if (now <= t.fallToMedium) next = FanLevel::kMedium;
      if (now <= t.fallToLow) next = FanLevel::kLow;
    } else if (current == FanLevel::kMedium) {
      if (now <= t.fallToLow) next = FanLevel::kLow;
    }
  } else if (now > before) {
    if (current == FanLevel::kNone || current == FanLevel::kLow) {
      if (now >= t.riseToMedium) next = FanLevel::kMedium;
      if (now >= t.riseToFull) next = FanLevel::kFull;
    } else if (current == FanLevel::kMedium) {
      if (now >= t.riseToFull) next = FanLevel::kFull;
    }
  }
  return next;
}

void FanDemand::offer(FanSensor sensor, int8_t reading) {
  const std::size_t i = index(sensor);
  const int8_t before = stored_[i];
  stored_[i] = reading;
  const FanLevel next = nextFanLevel(levels_[i], before, reading, kFanThresholds[i]);
  if (next != levels_[i]) setSensorLevel(sensor, next);
}

void FanDemand::setSensorLevel(FanSensor sensor, FanLevel level) {
  const std::size_t i = index(sensor);
  levels_[i] = level;
  for (std::size_t fan = 0; fan < kControlledFanCount; ++fan) {
    if (kFanDrivers[fan][i]) demands_[fan][i] = level;
  }
}

// A smaller enum value is more urgent, and kNone is skipped, so demands {kNone, kLow, kMedium}
// give kMedium.
FanLevel FanDemand::fanLevel(std::size_t fan) const {
  FanLevel most = FanLevel::kNone;
  for (FanLevel demand : demands_[fan]) {
    if (demand != FanLevel::kNone && (most == FanLevel::kNone || demand < most)) most = demand;
  }
  return most;
}

}  // namespace osm::engine
