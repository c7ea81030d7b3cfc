/*
 * Turns one sensor's state and optional record into the form a snapshot shows, adding only as much
 * as the record type allows.
 */
#include "engine_snapshot.h"

#include "reading_conversion.h"
#include "sdr_record.h"
#include "sensor_text_tables.h"

namespace osm::engine {
namespace {

// Bit 5 of the reading's sensor status byte: the reading is not available.
constexpr uint8_t kReadingUnavailable = 0x20;

// Only these three types get their own kind; every other type is kOther and so also gets the
// record's unit text.
SensorKind kindOf(uint8_t sensorType) {
  switch (sensorType) {
    case sdr::kSensorTypeTemperature: return SensorKind::kTemperature;
    case sdr::kSensorTypeVoltage: return SensorKind::kVoltage;
    case sdr::kSensorTypeFan: return SensorKind::kFan;
    default: return SensorKind::kOther;
  }
}

}  // namespace

SensorSnapshot describeSensor(const SensorState& state, bool readable, const std::vector<uint8_t>* record) {
  SensorSnapshot s;
  s.number = state.sensorNumber;
  s.statusWord = state.statusWord();
  // Each flag is set when its mask has any bit of kCriticalMask.
  s.beep = (state.beepMask & kCriticalMask) != 0;
  s.mail = (state.mailMask & kCriticalMask) != 0;
  s.reboot = (state.rebootMask & kCriticalMask) != 0;
  s.powerDown = (state.powerDownMask & kCriticalMask) != 0;
  if (record == nullptr) return s;
  const sdr::RecordBytes bytes(*record);
  s.name = sdr::idString(bytes);
  s.kind = kindOf(sdr::byteAt(bytes, sdr::kSensorType));
  s.thresholdBased = sdr::byteAt(bytes, sdr::kEventReadingType) == sdr::kThresholdReading;
  // Only a full record carries the conversion to a value.
  if (sdr::recordType(bytes) != sdr::kFullSensorRecord) return s;
  if (s.kind == SensorKind::kOther) s.unit = unitText(bytes);
  // A value needs both a readable sensor and bit 5 of reading[1] clear; otherwise value stays
  // empty.
  if (readable && (state.reading[1] & kReadingUnavailable) == 0) s.value = rawToShownValue(state.raw(), bytes);
  // Thresholds are converted with the same record, so they share the value's unit.
  if (s.thresholdBased) {
    s.upperCritical = rawToShownValue(sdr::byteAt(bytes, sdr::kUpperCritical), bytes);
    s.lowerCritical = rawToShownValue(sdr::byteAt(bytes, sdr::kLowerCritical), bytes);
  }
  return s;
}

}  // namespace osm::engine
