/*
 * Converts between a FullSensorRecord and the bytes of a full sensor SDR. Encoding sizes the
 * buffer to end exactly at the ID string, fills the header and fixed fields, and packs M, B and
 * the exponents through encodeLinearFactors. Decoding accepts only bytes whose header length and
 * ID length both match the buffer size.
 */
#include "ipmi/full_sensor_record.h"

#include <algorithm>

#include "ipmi/linear_factors.h"

namespace osm::ipmi {

std::vector<uint8_t> encodeFullSensorRecord(const FullSensorRecord& fields) {
  using namespace sdr;
  // Longer IDs are cut to kMaxIdLength. Bytes not set below stay 0.
  const size_t idLength = std::min(fields.id.size(), kMaxIdLength);
  std::vector<uint8_t> bytes(kFullIdString + idLength, 0);
  bytes[kRecordIdLow] = static_cast<uint8_t>(fields.recordId & 0xFF);
  bytes[kRecordIdHigh] = static_cast<uint8_t>(fields.recordId >> 8);
  bytes[kSdrVersion] = kVersion15;
  bytes[kRecordType] = kFullSensorRecord;
  // The length byte counts the bytes after the header, so totalLength gives back bytes.size().
  bytes[kRecordLength] = static_cast<uint8_t>(bytes.size() - kHeaderSize);
  bytes[kOwnerId] = fields.ownerId;
  bytes[kSensorNumber] = fields.number;
  bytes[kSensorType] = fields.sensorType;
  bytes[kEventReadingType] = fields.eventReadingType;
  bytes[kLowerCriticalAssertion] = fields.lowerCriticalAssertion;
  bytes[kUpperCriticalAssertion] = fields.upperCriticalAssertion;
  bytes[kReadableThresholds] = fields.readableThresholds;
  bytes[kSettableThresholds] = fields.settableThresholds;
  bytes[kSensorUnits1] = fields.sensorUnits1;
  bytes[kBaseUnit] = fields.baseUnit;
  encodeLinearFactors(bytes, fields.m, fields.b, fields.resultExponent, fields.offsetExponent);
  bytes[kUpperCritical] = fields.upperCritical;
  bytes[kLowerCritical] = fields.lowerCritical;
  // Combines the 8-bit ASCII type bits with the ID length in the low bits.
  bytes[kFullIdTypeLength] = static_cast<uint8_t>(kIdString8BitAscii + idLength);
  std::copy_n(fields.id.begin(), idLength, bytes.begin() + kFullIdString);
  return bytes;
}

std::optional<FullSensorRecord> decodeFullSensorRecord(sdr::RecordBytes bytes) {
  using namespace sdr;
  // A buffer too short to reach the type/length byte gives no record.
  if (bytes.size() <= kFullIdTypeLength) return std::nullopt;
  if (bytes.size() != totalLength(bytes)) return std::nullopt;
  const size_t idLength = bytes[kFullIdTypeLength] & kIdLengthMask;
  // Trailing or missing bytes around the ID string reject the record.
  if (bytes.size() != idLength + kFullIdString) return std::nullopt;

  FullSensorRecord fields;
  fields.recordId = recordId(bytes);
  fields.ownerId = bytes[kOwnerId];
  fields.number = bytes[kSensorNumber];
  fields.sensorType = bytes[kSensorType];
  fields.eventReadingType = bytes[kEventReadingType];
  fields.lowerCriticalAssertion = bytes[kLowerCriticalAssertion];
  fields.upperCriticalAssertion = bytes[kUpperCriticalAssertion];
  fields.readableThresholds = bytes[kReadableThresholds];
  fields.settableThresholds = bytes[kSettableThresholds];
  fields.sensorUnits1 = bytes[kSensorUnits1];
  fields.baseUnit = bytes[kBaseUnit];
  fields.m = decodeTenBit(bytes[kMLow], bytes[kMHighTolerance]);
  fields.b = decodeTenBit(bytes[kBLow], bytes[kBHighAccuracy]);
  // The high nibble is the result exponent and the low nibble the offset exponent.
  fields.resultExponent = static_cast<uint8_t>(bytes[kExponents] >> 4);
  fields.offsetExponent = static_cast<uint8_t>(bytes[kExponents] & 0x0F);
  fields.upperCritical = bytes[kUpperCritical];
  fields.lowerCritical = bytes[kLowerCritical];
  fields.id = idString(bytes);
  return fields;
}

}  // namespace osm::ipmi
