// Conversions from physical values to register contents shared by the chip models.
#pragma once

#include <cstdint>
#include <optional>

namespace osm::boardsim::encode {

// An 8-bit converter reading: value / lsb rounded, clipped to 0..255.
uint8_t unsignedSteps(double value, double lsb);
// Whole degrees in two's complement, rounded, clipped to -128..127.
uint8_t signedDegrees(double degrees);
// Degrees in 0.5-degree steps as a 9-bit two's complement pair: the high byte
// holds bits 8..1, bit 7 of the low byte the half degree.
struct HalfDegree {
  uint8_t high;
  uint8_t low;
};
HalfDegree halfDegrees(double degrees);
// A count of clock ticks per revolution period: `numerator` / rpm, clipped to
// 1..max; a stopped fan (rpm <= 0 or none) reads `max`.
uint32_t fanCount(std::optional<double> rpm, double numerator, uint32_t max);
// Fan speed under PWM: linear in duty between a floor and the nominal speed.
double fanSpeedAtDuty(double nominalRpm, unsigned duty, unsigned fullDuty);

}  // namespace osm::boardsim::encode
