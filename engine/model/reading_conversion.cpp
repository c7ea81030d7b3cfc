#include "reading_conversion.h"

#include <cmath>

namespace osm::engine {
namespace {

int32_t signExtend(uint32_t value, unsigned bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

int32_t signedReading(uint8_t raw, uint8_t format) {
  switch (format) {
    case 1: return (raw & 0x80) ? -static_cast<int32_t>(~raw & 0x7F) : raw;
    case 2: return static_cast<int8_t>(raw);
    default: return raw;
  }
}

constexpr uint8_t kNoAnalogReading = 3;

}  // namespace

ConversionFactors decodeConversionFactors(sdr::RecordBytes record) {
  using sdr::byteAt;
  ConversionFactors f;
  f.linear = (byteAt(record, sdr::kLinearization) & 0x7F) == 0;
  f.m = signExtend(byteAt(record, sdr::kMLow) | ((byteAt(record, sdr::kMHighTolerance) & 0xC0u) << 2), 10);
  f.b = signExtend(byteAt(record, sdr::kBLow) | ((byteAt(record, sdr::kBHighAccuracy) & 0xC0u) << 2), 10);
  const uint8_t exponents = byteAt(record, sdr::kExponents);
  f.offsetExponent = signExtend(exponents & 0x0Fu, 4);
  f.resultExponent = signExtend(exponents >> 4, 4);
  f.analogFormat = byteAt(record, sdr::kSensorUnits1) >> 6;
  return f;
}

std::optional<double> rawToValue(uint8_t raw, sdr::RecordBytes record) {
  const ConversionFactors f = decodeConversionFactors(record);
  if (!f.linear) return static_cast<double>(raw);
  if (f.analogFormat == kNoAnalogReading) return std::nullopt;
  const double x = signedReading(raw, f.analogFormat);
  return (f.m * x + f.b * std::pow(10.0, f.offsetExponent)) * std::pow(10.0, f.resultExponent);
}

std::optional<uint8_t> valueToRaw(double value, sdr::RecordBytes record) {
  const ConversionFactors f = decodeConversionFactors(record);
  if (!f.linear || f.analogFormat == kNoAnalogReading || f.m == 0) return std::nullopt;
  const double r = std::trunc((value / std::pow(10.0, f.resultExponent) - f.b * std::pow(10.0, f.offsetExponent)) / f.m);
  // Only the low byte is kept; anything outside 32 bits cannot be meant.
  if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  int64_t whole = static_cast<int64_t>(r);
  if (f.analogFormat == 1 && whole < 0) whole -= 1;
  return static_cast<uint8_t>(whole & 0xFF);
}

}  // namespace osm::engine
