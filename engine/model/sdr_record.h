// Field offsets of the IPMI sensor data records the engine reads, and the few
// accessors it needs. Records are kept as raw bytes exactly as the source gave
// them; a field past a short record's end reads as 0, as it would from the
// zero-filled transfer buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace osm::engine::sdr {

using RecordBytes = std::span<const uint8_t>;

inline constexpr std::size_t kRecordIdLow = 0;
inline constexpr std::size_t kRecordType = 3;
inline constexpr std::size_t kRecordLength = 4;
inline constexpr std::size_t kSensorNumber = 7;
inline constexpr std::size_t kSensorType = 12;
inline constexpr std::size_t kEventReadingType = 13;
inline constexpr std::size_t kSensorUnits1 = 20;  // analog data format (bits 7-6), rate unit (bits 5-3)
inline constexpr std::size_t kBaseUnit = 21;
inline constexpr std::size_t kLinearization = 23;
inline constexpr std::size_t kMLow = 24;
inline constexpr std::size_t kMHighTolerance = 25;
inline constexpr std::size_t kBLow = 26;
inline constexpr std::size_t kBHighAccuracy = 27;
inline constexpr std::size_t kExponents = 29;  // result exponent K2 high nibble, offset exponent K1 low nibble
inline constexpr std::size_t kUpperCritical = 37;
inline constexpr std::size_t kLowerCritical = 40;
inline constexpr std::size_t kFullIdTypeLength = 47;
inline constexpr std::size_t kCompactIdTypeLength = 31;

inline constexpr std::size_t kHeaderLength = 5;
inline constexpr std::size_t kMaxIdLength = 31;

inline constexpr uint8_t kFullSensorRecord = 1;
inline constexpr uint8_t kCompactSensorRecord = 2;

inline constexpr uint8_t kSensorTypeTemperature = 1;
inline constexpr uint8_t kSensorTypeVoltage = 2;
inline constexpr uint8_t kSensorTypeFan = 4;

inline constexpr uint8_t kRateUnitMask = 0x38;
inline constexpr uint8_t kRatePerSecond = 0x18;

inline uint8_t byteAt(RecordBytes record, std::size_t offset) {
  return offset < record.size() ? record[offset] : 0;
}

inline uint8_t recordType(RecordBytes record) { return byteAt(record, kRecordType); }
inline uint8_t sensorNumber(RecordBytes record) { return byteAt(record, kSensorNumber); }
inline bool isSensorRecord(RecordBytes record) {
  const uint8_t type = recordType(record);
  return type == kFullSensorRecord || type == kCompactSensorRecord;
}

// The ID string of a full or compact sensor record (empty for other types):
// its length is the low five bits of the type/length byte before it.
std::string idString(RecordBytes record);

// A fan whose rate unit is "per second": the engine shows it per minute.
inline bool isFanPerSecond(RecordBytes record) {
  return byteAt(record, kSensorType) == kSensorTypeFan &&
         (byteAt(record, kSensorUnits1) & kRateUnitMask) == kRatePerSecond;
}

}  // namespace osm::engine::sdr
