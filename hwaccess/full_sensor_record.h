// The IPMI full sensor record (record type 01h, SDR version 1.5) in the form this
// library presents its sensors: one encoder and one decoder over named offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace osm::hw {

namespace sdr {
constexpr size_t kRecordIdLow = 0;
constexpr size_t kRecordIdHigh = 1;
constexpr size_t kSdrVersion = 2;
constexpr size_t kRecordType = 3;
constexpr size_t kRecordLength = 4;  // bytes after the 5-byte header
constexpr size_t kOwnerId = 5;
constexpr size_t kSensorNumber = 7;
constexpr size_t kSensorType = 12;
constexpr size_t kEventReadingType = 13;
constexpr size_t kLowerCriticalAssertion = 15;
constexpr size_t kUpperCriticalAssertion = 17;
constexpr size_t kReadableThresholds = 18;
constexpr size_t kSettableThresholds = 19;
constexpr size_t kSensorUnits1 = 20;  // analog data format in bits 7..6
constexpr size_t kBaseUnit = 21;
constexpr size_t kMLow = 24;
constexpr size_t kMHighTolerance = 25;  // M bits 9..8 in bits 7..6
constexpr size_t kBLow = 26;
constexpr size_t kBHighAccuracy = 27;  // B bits 9..8 in bits 7..6
constexpr size_t kExponents = 29;      // result exponent in bits 7..4, offset (B) exponent in 3..0
constexpr size_t kUpperCritical = 37;
constexpr size_t kLowerCritical = 40;
constexpr size_t kIdStringTypeLength = 47;
constexpr size_t kIdString = 48;

constexpr size_t kHeaderSize = 5;
constexpr uint8_t kVersion15 = 0x51;
constexpr uint8_t kTypeFullSensor = 0x01;
constexpr uint8_t kOwner = 0x45;
constexpr uint8_t kThresholdReading = 0x01;
constexpr uint8_t kCriticalAssertion = 0x20;
constexpr uint8_t kCriticalThresholds = 0x12;
constexpr uint8_t kIdString8BitAscii = 0xC0;
constexpr uint8_t kIdLengthMask = 0x1F;
constexpr size_t kMaxSynthesizedId = 16;
// Callers read records into 64-byte buffers.
constexpr size_t kMaxRecordSize = 64;
}  // namespace sdr

enum class AnalogFormat : uint8_t { Unsigned = 0, OnesComplement = 1, TwosComplement = 2, None = 3 };

struct FullSensorRecord {
  uint8_t number = 0;
  uint8_t sensorType = 0;
  uint8_t sensorUnits1 = 0;
  uint8_t baseUnit = 0;
  int32_t m = 0;  // 10-bit two's complement in the record
  int32_t b = 0;
  uint8_t resultExponent = 0;  // 4-bit codes
  uint8_t offsetExponent = 0;
  uint8_t upperCritical = 0;
  uint8_t lowerCritical = 0;
  std::string id;
};

// Record ID of a sensor number: low byte (number * 16) & 0xFF, high byte number & 0xF0.
uint16_t recordIdOf(uint8_t number);

// Length 48 + id length (the id is cut to 16 characters).
std::vector<uint8_t> encodeFullSensorRecord(const FullSensorRecord& fields);

// Accepts only a full sensor record with its ID string whose length bytes agree
// with `bytes.size()` (byte 4 + 5, and ID length + 48) and that fits 64 bytes.
std::optional<FullSensorRecord> decodeFullSensorRecord(std::span<const uint8_t> bytes);

// Analog data format of a record (bits 7..6 of byte 20); None for a record too short.
AnalogFormat analogFormatOf(std::span<const uint8_t> record);
// A raw byte as the format reads it.
int32_t decodeAnalog(uint8_t raw, AnalogFormat format);

}  // namespace osm::hw
