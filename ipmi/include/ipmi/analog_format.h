// The analog data format of a sensor record (sensor units 1, bits 7..6): how a
// raw reading byte and the raw thresholds are read as numbers.
#pragma once

#include <cstdint>

#include "ipmi/sdr_record.h"

namespace osm::ipmi {

enum class AnalogFormat : uint8_t { Unsigned = 0, OnesComplement = 1, TwosComplement = 2, None = 3 };

// None for a record too short to hold the units byte.
inline AnalogFormat analogFormatOf(sdr::RecordBytes record) {
  if (record.size() <= sdr::kSensorUnits1) return AnalogFormat::None;
  return static_cast<AnalogFormat>(record[sdr::kSensorUnits1] >> 6);
}

// A raw byte as the format reads it (0 for None). In one's complement 0xFF is -0.
constexpr int32_t decodeAnalog(uint8_t raw, AnalogFormat format) {
  switch (format) {
    case AnalogFormat::Unsigned: return raw;
    case AnalogFormat::OnesComplement: return (raw & 0x80) ? -static_cast<int32_t>(static_cast<uint8_t>(~raw)) : raw;
    case AnalogFormat::TwosComplement: return static_cast<int8_t>(raw);
    case AnalogFormat::None: break;
  }
  return 0;
}

// The low byte of a whole number in the format: a negative number in one's
// complement is one below its two's-complement byte.
constexpr uint8_t encodeAnalog(int64_t value, AnalogFormat format) {
  if (format == AnalogFormat::OnesComplement && value < 0) value -= 1;
  return static_cast<uint8_t>(static_cast<uint64_t>(value) & 0xFF);
}

}  // namespace osm::ipmi
