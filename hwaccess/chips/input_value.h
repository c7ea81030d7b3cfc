// How a chip whose fan inputs already read as a raw byte of revolutions per
// second (ADM1027, IT8712) turns an input into a value: fans scale to rpm,
// temperatures are two's-complement bytes, everything else converts unsigned.
#pragma once

#include <cstdint>

#include "linear_conversion.h"

namespace osm::hw {

enum class InputKind { kUnsigned, kTemperature, kFan };

constexpr double inputValue(InputKind kind, uint8_t raw, int32_t m, int32_t b, int32_t resultExp,
                            int32_t offsetExp) {
  switch (kind) {
    case InputKind::kFan:
      return raw * 60.0;
    case InputKind::kTemperature:
      return linearValue(static_cast<int8_t>(raw), m, b, resultExp, offsetExp);
    case InputKind::kUnsigned:
      break;
  }
  return linearValue(raw, m, b, resultExp, offsetExp);
}

}  // namespace osm::hw
