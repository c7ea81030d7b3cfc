// Sensor data records (SDR version 1.5): the 5-byte header shared by every
// record type, the fields of the full (01h) and compact (02h) sensor records,
// and the accessors every reader of a record needs. Records travel as raw
// bytes exactly as the repository gave them; a field past a short record's end
// reads as 0, as it would from a zero-filled transfer buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace osm::ipmi::sdr {

using RecordBytes = std::span<const uint8_t>;

// Header of every record.
inline constexpr std::size_t kRecordIdLow = 0;
inline constexpr std::size_t kRecordIdHigh = 1;
inline constexpr std::size_t kSdrVersion = 2;
inline constexpr std::size_t kRecordType = 3;
inline constexpr std::size_t kRecordLength = 4;  // bytes after the header
inline constexpr std::size_t kHeaderSize = 5;

// Key and body fields, at the same offsets in full and compact sensor records.
inline constexpr std::size_t kOwnerId = 5;
inline constexpr std::size_t kOwnerLun = 6;
inline constexpr std::size_t kSensorNumber = 7;
inline constexpr std::size_t kEntityId = 8;
inline constexpr std::size_t kEntityInstance = 9;
inline constexpr std::size_t kSensorInitialization = 10;
inline constexpr std::size_t kSensorCapabilities = 11;
inline constexpr std::size_t kSensorType = 12;
inline constexpr std::size_t kEventReadingType = 13;
inline constexpr std::size_t kLowerCriticalAssertion = 15;  // assertion event mask, high byte
inline constexpr std::size_t kUpperCriticalAssertion = 17;  // deassertion event mask, high byte
inline constexpr std::size_t kReadableThresholds = 18;
inline constexpr std::size_t kSettableThresholds = 19;
inline constexpr std::size_t kSensorUnits1 = 20;  // analog data format 7..6, rate unit 5..3
inline constexpr std::size_t kBaseUnit = 21;
inline constexpr std::size_t kModifierUnit = 22;

// Full sensor record only.
inline constexpr std::size_t kLinearization = 23;
inline constexpr std::size_t kMLow = 24;
inline constexpr std::size_t kMHighTolerance = 25;  // M bits 9..8 in bits 7..6
inline constexpr std::size_t kBLow = 26;
inline constexpr std::size_t kBHighAccuracy = 27;  // B bits 9..8 in bits 7..6
inline constexpr std::size_t kAccuracyExponent = 28;
inline constexpr std::size_t kExponents = 29;  // result exponent 7..4, offset (B) exponent 3..0
inline constexpr std::size_t kAnalogFlags = 30;
inline constexpr std::size_t kNominalReading = 31;
inline constexpr std::size_t kUpperNonRecoverable = 36;
inline constexpr std::size_t kUpperCritical = 37;
inline constexpr std::size_t kUpperNonCritical = 38;
inline constexpr std::size_t kLowerNonRecoverable = 39;
inline constexpr std::size_t kLowerCritical = 40;
inline constexpr std::size_t kLowerNonCritical = 41;
inline constexpr std::size_t kFullIdTypeLength = 47;
inline constexpr std::size_t kFullIdString = 48;

// Compact sensor record only.
inline constexpr std::size_t kCompactIdTypeLength = 31;
inline constexpr std::size_t kCompactIdString = 32;

inline constexpr uint8_t kVersion15 = 0x51;
inline constexpr uint8_t kFullSensorRecord = 0x01;
inline constexpr uint8_t kCompactSensorRecord = 0x02;
inline constexpr uint8_t kFruLocatorRecord = 0x11;
inline constexpr uint8_t kMcLocatorRecord = 0x12;

inline constexpr uint8_t kThresholdReading = 0x01;  // event/reading type code
inline constexpr uint8_t kSensorSpecificReading = 0x6F;

inline constexpr uint8_t kSensorTypeTemperature = 0x01;
inline constexpr uint8_t kSensorTypeVoltage = 0x02;
inline constexpr uint8_t kSensorTypeCurrent = 0x03;
inline constexpr uint8_t kSensorTypeFan = 0x04;

// ID string type/length byte: type in bits 7..6 (11b = 8-bit ASCII), length in 4..0.
inline constexpr uint8_t kIdString8BitAscii = 0xC0;
inline constexpr uint8_t kIdLengthMask = 0x1F;
inline constexpr std::size_t kMaxIdLength = 31;

inline constexpr uint8_t kRateUnitMask = 0x38;
inline constexpr uint8_t kRatePerSecond = 0x18;

// The largest record the one-byte length allows.
inline constexpr std::size_t kLargestRecordSize = kHeaderSize + 0xFF;

inline uint8_t byteAt(RecordBytes record, std::size_t offset) {
  return offset < record.size() ? record[offset] : 0;
}

inline uint16_t recordId(RecordBytes record) {
  return static_cast<uint16_t>(byteAt(record, kRecordIdLow) | (byteAt(record, kRecordIdHigh) << 8));
}
inline uint8_t recordType(RecordBytes record) { return byteAt(record, kRecordType); }
inline uint8_t sensorNumber(RecordBytes record) { return byteAt(record, kSensorNumber); }
// Header plus the length its length byte gives.
inline std::size_t totalLength(RecordBytes record) { return kHeaderSize + byteAt(record, kRecordLength); }
inline bool isSensorRecord(RecordBytes record) {
  const uint8_t type = recordType(record);
  return type == kFullSensorRecord || type == kCompactSensorRecord;
}

// A fan whose rate unit is "per second".
inline bool isFanPerSecond(RecordBytes record) {
  return byteAt(record, kSensorType) == kSensorTypeFan &&
         (byteAt(record, kSensorUnits1) & kRateUnitMask) == kRatePerSecond;
}

// Offset of the ID string type/length byte of a full or compact sensor record,
// 0 for other types.
std::size_t idTypeLengthOffset(RecordBytes record);

// The ID string of a full or compact sensor record (empty for other types): its
// length is the low five bits of the type/length byte, cut at the record's end
// and at the first zero byte (the name travels on as C text).
std::string idString(RecordBytes record);

}  // namespace osm::ipmi::sdr
