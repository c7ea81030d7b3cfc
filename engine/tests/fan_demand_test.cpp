// Fan levels: the rising and falling thresholds of each temperature sensor,
// and each fan following the most urgent demand of the sensors that drive it.
#include <gtest/gtest.h>

#include "fan_demand.h"

namespace osm::engine {
namespace {

// Short aliases for the levels. The cases below show their urgency as none, then low, medium and
// full, and a fan runs at the highest level among its sensors.
constexpr FanLevel kNone = FanLevel::kNone;
constexpr FanLevel kFull = FanLevel::kFull;
constexpr FanLevel kMedium = FanLevel::kMedium;
constexpr FanLevel kLow = FanLevel::kLow;

// One threshold case. The sensor starts at level current with stored temperature before, then is
// offered now. Whether now is above or below before decides which thresholds apply.
struct LevelCase {
  const char* what;
  FanSensor sensor;
  FanLevel current;
  int8_t before;
  int8_t now;
  FanLevel expected;
};

// Read together, the A cases put A's rise-to-full edge between 80 and 81, the B cases put B's
// fall-to-medium edge between 64 and 65, and the C cases put C's fall-to-low edge between 59 and
// 60. An equal reading, as in the 90-to-90 cases, moves no level, even from none.
const LevelCase kLevelCases[] = {
    {"A rises past rise-to-medium only", FanSensor::kA, kNone, 70, 79, kMedium},
    {"A rises past rise-to-full", FanSensor::kA, kNone, 70, 81, kFull},
    {"A rises from low below rise-to-medium", FanSensor::kA, kLow, 70, 76, kLow},
    {"A at medium rises to rise-to-full", FanSensor::kA, kMedium, 78, 81, kFull},
    {"A at medium rises below rise-to-full", FanSensor::kA, kMedium, 77, 80, kMedium},
    {"A at full rises further", FanSensor::kA, kFull, 85, 90, kFull},
    {"B at full falls past fall-to-low", FanSensor::kB, kFull, 66, 58, kLow},
    {"B at full falls to fall-to-medium", FanSensor::kB, kFull, 70, 64, kMedium},
    {"B at full falls but stays above fall-to-medium", FanSensor::kB, kFull, 70, 65, kFull},
    {"B without a level falls to fall-to-low", FanSensor::kB, kNone, 0, -5, kLow},
    {"C at medium falls to fall-to-low", FanSensor::kC, kMedium, 62, 59, kLow},
    {"C at medium falls above fall-to-low", FanSensor::kC, kMedium, 62, 60, kMedium},
    {"C at low falls further", FanSensor::kC, kLow, 50, 40, kLow},
    {"unchanged temperature keeps the level", FanSensor::kC, kMedium, 90, 90, kMedium},
    {"unchanged hot temperature without a level keeps none", FanSensor::kA, kNone, 90, 90, kNone},
    {"signed: a negative reading is colder than any threshold", FanSensor::kA, kFull, 10, -100, kLow},
};

TEST(FanLevels, FollowTheRisingAndFallingThresholds) {
  for (const LevelCase& c : kLevelCases) {
    // Each case gets a fresh FanDemand, so no level or stored temperature carries over from the
    // case before.
    FanDemand demand;
    demand.setSensorLevel(c.sensor, c.current);
    demand.setStoredTemperature(c.sensor, c.before);
    demand.offer(c.sensor, c.now);
    EXPECT_EQ(demand.sensorLevel(c.sensor), c.expected) << c.what;
    // Every offer stores the new reading, so the next offer is compared against it.
    EXPECT_EQ(demand.storedTemperature(c.sensor), c.now) << c.what;
  }
}

TEST(FanLevels, EachFanRunsAtTheMostUrgentDemandOfItsSensors) {
  FanDemand demand;
  demand.setSensorLevel(FanSensor::kA, kLow);
  demand.setSensorLevel(FanSensor::kB, kMedium);
  demand.setSensorLevel(FanSensor::kC, kNone);
  EXPECT_EQ(demand.fanLevel(0), kLow);     // fan 1: C, A
  EXPECT_EQ(demand.fanLevel(1), kMedium);  // fan 2: B, A
  EXPECT_EQ(demand.fanLevel(2), kMedium);  // fan 3: C, B, A
  demand.setSensorLevel(FanSensor::kC, kFull);
  EXPECT_EQ(demand.fanLevel(0), kFull);
  EXPECT_EQ(demand.fanLevel(1), kMedium);
  EXPECT_EQ(demand.fanLevel(2), kFull);
  // B falling to low lets fan 2 go low only because A asks no more than low.
  demand.setStoredTemperature(FanSensor::kB, 66);
  demand.offer(FanSensor::kB, 58);
  EXPECT_EQ(demand.fanLevel(1), kLow);
  // A default FanDemand has every sensor at none, so even fan 3, which all three sensors drive, is
  // at none.
  EXPECT_EQ(FanDemand{}.fanLevel(2), kNone);
}

}  // namespace
}  // namespace osm::engine
