#include "encoding.h"

#include <algorithm>
#include <cmath>

namespace osm::boardsim::encode {
namespace {
// A fan driven at duty 0 still turns at this fraction of its nominal speed:
// typical of 3-pin fans on a low-side PWM stage.
constexpr double kDutyFloor = 0.3;
}  // namespace

uint8_t unsignedSteps(double value, double lsb) {
  const double steps = std::round(value / lsb);
  return static_cast<uint8_t>(std::clamp(steps, 0.0, 255.0));
}

uint8_t signedDegrees(double degrees) {
  const double whole = std::clamp(std::round(degrees), -128.0, 127.0);
  return static_cast<uint8_t>(static_cast<int8_t>(whole));
}

HalfDegree halfDegrees(double degrees) {
  const int halves = static_cast<int>(std::clamp(std::round(degrees * 2), -256.0, 255.0));
  const auto bits = static_cast<uint16_t>(halves) & 0x1FF;
  return {static_cast<uint8_t>(bits >> 1), static_cast<uint8_t>((bits & 1) << 7)};
}

uint32_t fanCount(std::optional<double> rpm, double numerator, uint32_t max) {
  if (!rpm || *rpm <= 0) return max;
  const double count = std::round(numerator / *rpm);
  return static_cast<uint32_t>(std::clamp(count, 1.0, static_cast<double>(max)));
}

double fanSpeedAtDuty(double nominalRpm, unsigned duty, unsigned fullDuty) {
  const double fraction = std::min(1.0, static_cast<double>(duty) / fullDuty);
  return nominalRpm * (kDutyFloor + (1.0 - kDutyFloor) * fraction);
}

}  // namespace osm::boardsim::encode
