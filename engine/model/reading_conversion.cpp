#include "reading_conversion.h"

#include <cmath>

namespace osm::engine {

ConversionFactors decodeConversionFactors(sdr::RecordBytes record) {
  ConversionFactors f;
  static_cast<ipmi::LinearFactors&>(f) = ipmi::decodeLinearFactors(record);
  // A record too short for its units byte reads it as 0 (unsigned), as from a zero-filled buffer.
  f.analogFormat = static_cast<ipmi::AnalogFormat>(sdr::byteAt(record, sdr::kSensorUnits1) >> 6);
  return f;
}

std::optional<double> rawToValue(uint8_t raw, sdr::RecordBytes record) {
  const ConversionFactors f = decodeConversionFactors(record);
  if (!f.linear) return static_cast<double>(raw);
  if (f.analogFormat == ipmi::AnalogFormat::None) return std::nullopt;
  const double x = ipmi::decodeAnalog(raw, f.analogFormat);
  return (f.m * x + f.b * std::pow(10.0, f.offsetExponent)) * std::pow(10.0, f.resultExponent);
}

std::optional<double> rawToShownValue(uint8_t raw, sdr::RecordBytes record) {
  constexpr double kSecondsPerMinute = 60.0;
  std::optional<double> value = rawToValue(raw, record);
  if (value && sdr::isFanPerSecond(record)) *value *= kSecondsPerMinute;
  return value;
}

std::optional<uint8_t> valueToRaw(double value, sdr::RecordBytes record) {
  const ConversionFactors f = decodeConversionFactors(record);
  if (!f.linear || f.analogFormat == ipmi::AnalogFormat::None || f.m == 0) return std::nullopt;
  const double r = std::trunc((value / std::pow(10.0, f.resultExponent) - f.b * std::pow(10.0, f.offsetExponent)) / f.m);
  // Only the low byte is kept; anything outside 32 bits cannot be meant.
  if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return ipmi::encodeAnalog(static_cast<int64_t>(r), f.analogFormat);
}

}  // namespace osm::engine
