/*
 * Wraps the IPMI full sensor record codec with this library's rules. Synthesized records get fixed
 * owner, reading type and threshold fields, plus a record ID derived from the sensor number.
 * Decoding refuses anything over 64 bytes before the codec sees it.
 */
#include "full_sensor_record.h"

namespace osm::hw {

uint16_t recordIdOf(uint8_t number) {
  // Example: number 0x2A gives low byte 0xA0 and high byte 0x20, so the ID is 0x20A0.
  const auto low = static_cast<uint8_t>((number * 16) & 0xFF);
  const auto high = static_cast<uint8_t>(number & 0xF0);
  return static_cast<uint16_t>(low | (high << 8));
}

std::vector<uint8_t> encodeSynthesizedRecord(FullSensorRecord fields) {
  fields.recordId = recordIdOf(fields.number);
  fields.ownerId = sdr::kOwner;
  fields.eventReadingType = sdr::kThresholdReading;
  fields.lowerCriticalAssertion = sdr::kCriticalAssertion;
  fields.upperCriticalAssertion = sdr::kCriticalAssertion;
  fields.readableThresholds = sdr::kCriticalThresholds;
  fields.settableThresholds = sdr::kCriticalThresholds;
  if (fields.id.size() > sdr::kMaxSynthesizedId) fields.id.resize(sdr::kMaxSynthesizedId);
  return ipmi::encodeFullSensorRecord(fields);
}

std::optional<FullSensorRecord> decodeFullSensorRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() > sdr::kMaxRecordSize) return std::nullopt;
  return ipmi::decodeFullSensorRecord(bytes);
}

}  // namespace osm::hw
