#include "full_sensor_record.h"

#include <algorithm>

namespace osm::hw {
namespace {

void encodeTenBit(int32_t value, uint8_t& low, uint8_t& highBits) {
  const auto bits = static_cast<uint32_t>(value) & 0x3FFu;
  low = static_cast<uint8_t>(bits & 0xFF);
  highBits = static_cast<uint8_t>((bits >> 8) << 6);
}

int32_t decodeTenBit(uint8_t low, uint8_t highBits) {
  const int32_t value = low | ((highBits >> 6) << 8);
  return (value & 0x200) ? value - 0x400 : value;
}

}  // namespace

uint16_t recordIdOf(uint8_t number) {
  const auto low = static_cast<uint8_t>((number * 16) & 0xFF);
  const auto high = static_cast<uint8_t>(number & 0xF0);
  return static_cast<uint16_t>(low | (high << 8));
}

std::vector<uint8_t> encodeFullSensorRecord(const FullSensorRecord& fields) {
  using namespace sdr;
  const size_t idLength = std::min(fields.id.size(), kMaxSynthesizedId);
  std::vector<uint8_t> bytes(kIdString + idLength, 0);
  const uint16_t recordId = recordIdOf(fields.number);
  bytes[kRecordIdLow] = static_cast<uint8_t>(recordId & 0xFF);
  bytes[kRecordIdHigh] = static_cast<uint8_t>(recordId >> 8);
  bytes[kSdrVersion] = kVersion15;
  bytes[kRecordType] = kTypeFullSensor;
  bytes[kRecordLength] = static_cast<uint8_t>(bytes.size() - kHeaderSize);
  bytes[kOwnerId] = kOwner;
  bytes[kSensorNumber] = fields.number;
  bytes[kSensorType] = fields.sensorType;
  bytes[kEventReadingType] = kThresholdReading;
  bytes[kLowerCriticalAssertion] = kCriticalAssertion;
  bytes[kUpperCriticalAssertion] = kCriticalAssertion;
  bytes[kReadableThresholds] = kCriticalThresholds;
  bytes[kSettableThresholds] = kCriticalThresholds;
  bytes[kSensorUnits1] = fields.sensorUnits1;
  bytes[kBaseUnit] = fields.baseUnit;
  encodeTenBit(fields.m, bytes[kMLow], bytes[kMHighTolerance]);
  encodeTenBit(fields.b, bytes[kBLow], bytes[kBHighAccuracy]);
  bytes[kExponents] = static_cast<uint8_t>(((fields.resultExponent & 0x0F) << 4) | (fields.offsetExponent & 0x0F));
  bytes[kUpperCritical] = fields.upperCritical;
  bytes[kLowerCritical] = fields.lowerCritical;
  bytes[kIdStringTypeLength] = static_cast<uint8_t>(kIdString8BitAscii + idLength);
  std::copy_n(fields.id.begin(), idLength, bytes.begin() + kIdString);
  return bytes;
}

std::optional<FullSensorRecord> decodeFullSensorRecord(std::span<const uint8_t> bytes) {
  using namespace sdr;
  if (bytes.size() <= kIdStringTypeLength || bytes.size() > kMaxRecordSize) return std::nullopt;
  if (bytes.size() != size_t{bytes[kRecordLength]} + kHeaderSize) return std::nullopt;
  const size_t idLength = bytes[kIdStringTypeLength] & kIdLengthMask;
  if (bytes.size() != idLength + kIdString) return std::nullopt;

  FullSensorRecord fields;
  fields.number = bytes[kSensorNumber];
  fields.sensorType = bytes[kSensorType];
  fields.sensorUnits1 = bytes[kSensorUnits1];
  fields.baseUnit = bytes[kBaseUnit];
  fields.m = decodeTenBit(bytes[kMLow], bytes[kMHighTolerance]);
  fields.b = decodeTenBit(bytes[kBLow], bytes[kBHighAccuracy]);
  fields.resultExponent = static_cast<uint8_t>(bytes[kExponents] >> 4);
  fields.offsetExponent = static_cast<uint8_t>(bytes[kExponents] & 0x0F);
  fields.upperCritical = bytes[kUpperCritical];
  fields.lowerCritical = bytes[kLowerCritical];
  const auto id = bytes.subspan(kIdString, idLength);
  // The name is C text: a NUL inside the ID string ends it.
  const auto end = std::find(id.begin(), id.end(), uint8_t{0});
  fields.id.assign(id.begin(), end);
  return fields;
}

AnalogFormat analogFormatOf(std::span<const uint8_t> record) {
  if (record.size() <= sdr::kSensorUnits1) return AnalogFormat::None;
  return static_cast<AnalogFormat>(record[sdr::kSensorUnits1] >> 6);
}

int32_t decodeAnalog(uint8_t raw, AnalogFormat format) {
  switch (format) {
    case AnalogFormat::Unsigned:
      return raw;
    case AnalogFormat::OnesComplement:
      return (raw & 0x80) ? -static_cast<int32_t>(static_cast<uint8_t>(~raw)) : raw;
    case AnalogFormat::TwosComplement:
      return static_cast<int8_t>(raw);
    case AnalogFormat::None:
      break;
  }
  return 0;
}

}  // namespace osm::hw
