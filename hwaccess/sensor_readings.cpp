/*
 * Derives what a sensor reports from one raw register byte. readingBytes builds the four-byte
 * reading: the raw value, a status with event messages enabled and the threshold bits. limitsOf
 * turns the stored raw limits into engineering units. Both take the sensor non-const because they
 * fill in state: a synthesised record, or normalised exponents.
 */
#include "sensor_readings.h"

#include "full_sensor_record.h"
#include "linear_conversion.h"
#include "sensor_sdr.h"

namespace osm::hw {

std::array<uint8_t, 4> readingBytes(SensorRecord& sensor, uint8_t raw) {
  using namespace reading;
  std::array<uint8_t, 4> out{};
  out[kRaw] = raw;
  out[kSensorStatus] = kEventMessagesEnabled;
  // The analog format is read from the record, so a sensor without one gets a synthesised record
  // first.
  if (sensor.record.empty()) synthesizeRecord(sensor);
  const AnalogFormat format = analogFormatOf(sensor.record);
  uint8_t& bits = out[kThresholdStatus];
  if (format == AnalogFormat::Unsigned) {
    // A zero limit means "no limit" for an unsigned sensor.
    if (raw > sensor.upperRaw && sensor.upperRaw != 0) bits |= kAtOrAboveUpperCritical;
    if (raw < sensor.lowerRaw && sensor.lowerRaw != 0) bits |= kAtOrBelowLowerCritical;
  } else if (format != AnalogFormat::None) {
    // Signed formats compare after raw and both limits are decoded the same way.
    // AnalogFormat::None sets no threshold bits.
    const int32_t value = decodeAnalog(raw, format);
    if (value > decodeAnalog(sensor.upperRaw, format)) bits |= kAtOrAboveUpperCritical;
    if (value < decodeAnalog(sensor.lowerRaw, format)) bits |= kAtOrBelowLowerCritical;
  }
  return out;
}

Limits limitsOf(SensorRecord& sensor) {
  sensor.resultExponent = normalizeExponent(sensor.resultExponent);
  sensor.offsetExponent = normalizeExponent(sensor.offsetExponent);
  // Fan limits are raw counts times 60, so an upperRaw of 50 gives 3000.
  if (sensor.isFan()) return {sensor.upperRaw * 60.0, sensor.lowerRaw * 60.0};
  const auto convert = [&sensor](uint8_t raw) {
    // Temperatures read the byte as signed, so 0xF6 converts as -10. Other sensors use 0..255.
    const int32_t x = sensor.isTemperature() ? static_cast<int8_t>(raw) : raw;
    return linearValue(x, sensor.m, sensor.b, sensor.resultExponent, sensor.offsetExponent);
  };
  return {convert(sensor.upperRaw), convert(sensor.lowerRaw)};
}

}  // namespace osm::hw
