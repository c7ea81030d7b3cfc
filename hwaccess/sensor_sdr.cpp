/*
 * Moves a sensor between its configuration fields and its IPMI full sensor record.
 * synthesizeRecord packs the fields into a FullSensorRecord and stores the encoded bytes in
 * sensor.record. applyRecord decodes handed-in bytes, copies the identity, conversion and limit
 * fields back, and keeps the bytes as the new record.
 */
#include "sensor_sdr.h"

#include "full_sensor_record.h"
#include "linear_conversion.h"

namespace osm::hw {
namespace {

// Sensor type, units 1 and base unit codes of the units this library knows.
struct UnitCodes {
  uint8_t sensorType;
  uint8_t sensorUnits1;
  uint8_t baseUnit;
};

// Unit matching ignores case, so "rpm" picks the fan codes; any unit outside the three gives
// all-zero codes.
UnitCodes unitCodesOf(const SensorRecord& sensor) {
  if (sensor.isFan()) return {0x04, 0x18, 0x2A};         // fan, unsigned, RPM
  if (sensor.isTemperature()) return {0x01, 0x80, 0x01};  // temperature, two's complement, degrees C
  if (sensor.isVoltage()) return {0x02, 0x00, 0x04};      // voltage, unsigned, volts
  return {0x00, 0x00, 0x00};
}

}  // namespace

void synthesizeRecord(SensorRecord& sensor) {
  const UnitCodes codes = unitCodesOf(sensor);
  FullSensorRecord fields;
  fields.number = sensor.number;
  fields.sensorType = codes.sensorType;
  fields.sensorUnits1 = codes.sensorUnits1;
  fields.baseUnit = codes.baseUnit;
  fields.m = sensor.m;
  fields.b = sensor.b;
  // Normalizing here as well covers sensors whose exponents were set without going through the
  // section reader.
  fields.resultExponent = static_cast<uint8_t>(normalizeExponent(sensor.resultExponent));
  fields.offsetExponent = static_cast<uint8_t>(normalizeExponent(sensor.offsetExponent));
  fields.upperCritical = sensor.upperRaw;
  fields.lowerCritical = sensor.lowerRaw;
  fields.id = sensor.name;
  sensor.record = encodeSynthesizedRecord(fields);
}

void applyRecord(SensorRecord& sensor, std::span<const uint8_t> record) {
  const auto fields = decodeFullSensorRecord(record);
  // A record that doesn't decode leaves the sensor and its old record untouched.
  if (!fields) return;
  sensor.record.assign(record.begin(), record.end());
  sensor.name = fields->id;
  sensor.number = fields->number;
  sensor.m = fields->m;
  sensor.b = fields->b;
  sensor.resultExponent = fields->resultExponent;
  sensor.offsetExponent = fields->offsetExponent;
  sensor.upperRaw = fields->upperCritical;
  sensor.lowerRaw = fields->lowerCritical;
}

}  // namespace osm::hw
