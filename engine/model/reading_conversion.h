// Linear conversion between a sensor's raw reading byte and its value in the
// sensor's unit, with the factors of its full sensor record. Non-linear sensors
// read as their raw byte; no linearization function is applied.
#pragma once

#include <cstdint>
#include <optional>

#include "sdr_record.h"

namespace osm::engine {

struct ConversionFactors {
  int32_t m = 0;              // 10-bit two's complement
  int32_t b = 0;              // 10-bit two's complement
  int32_t offsetExponent = 0; // K1, 4-bit two's complement
  int32_t resultExponent = 0; // K2, 4-bit two's complement
  uint8_t analogFormat = 0;   // 0 unsigned, 1 one's complement, 2 two's complement, 3 none
  bool linear = true;
};

ConversionFactors decodeConversionFactors(sdr::RecordBytes record);

// Fails for a record without an analog reading (format 3).
std::optional<double> rawToValue(uint8_t raw, sdr::RecordBytes record);

// Fails for a non-linear record, format 3, a zero M, or a value that no raw
// number can stand for.
std::optional<uint8_t> valueToRaw(double value, sdr::RecordBytes record);

}  // namespace osm::engine
