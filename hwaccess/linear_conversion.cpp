#include "linear_conversion.h"

#include <array>
#include <cstddef>

namespace osm::hw {
namespace {

constexpr std::array<double, 16> kPowerOfTen = {
    1.0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,   // codes 0..7
    1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,  // codes 8..15 (-8..-1)
};

}  // namespace

int32_t normalizeExponent(int64_t code) {
  // INT64_MIN has no absolute value; any code that large is garbage anyway.
  uint64_t magnitude = code < 0 ? 0 - static_cast<uint64_t>(code) : static_cast<uint64_t>(code);
  while (magnitude >= 16) magnitude /= 16;
  return static_cast<int32_t>(magnitude);
}

double powerOfTen(int64_t code) { return kPowerOfTen[static_cast<size_t>(normalizeExponent(code))]; }

double linearValue(int32_t m, int32_t b, double x, int64_t resultExp, int64_t offsetExp) {
  return (static_cast<double>(m) * x + static_cast<double>(b) * powerOfTen(offsetExp)) * powerOfTen(resultExp);
}

}  // namespace osm::hw
