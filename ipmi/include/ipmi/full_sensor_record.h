// The full sensor record (type 01h) as named fields: one encoder and one
// decoder. Fields this system never varies are still carried, so a record
// decoded and encoded again keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ipmi/sdr_record.h"

namespace osm::ipmi {

struct FullSensorRecord {
  uint16_t recordId = 0;
  uint8_t ownerId = 0x20;
  uint8_t number = 0;
  uint8_t sensorType = 0;
  uint8_t eventReadingType = sdr::kThresholdReading;
  uint8_t lowerCriticalAssertion = 0;  // high bytes of the assertion and deassertion masks
  uint8_t upperCriticalAssertion = 0;
  uint8_t readableThresholds = 0;
  uint8_t settableThresholds = 0;
  uint8_t sensorUnits1 = 0;
  uint8_t baseUnit = 0;
  int32_t m = 0;  // 10-bit two's complement in the record
  int32_t b = 0;
  uint8_t resultExponent = 0;  // 4-bit codes as stored
  uint8_t offsetExponent = 0;
  uint8_t upperCritical = 0;
  uint8_t lowerCritical = 0;
  std::string id;  // at most 31 characters are stored
};

// Length 48 + id length; every byte not named above is 0.
std::vector<uint8_t> encodeFullSensorRecord(const FullSensorRecord& fields);

// Accepts only a record whose length byte and ID length agree with
// `bytes.size()` (byte 4 + 5, and ID length + 48). A NUL inside the ID ends it.
// The type byte is left to callers that hold records of several types.
std::optional<FullSensorRecord> decodeFullSensorRecord(sdr::RecordBytes bytes);

}  // namespace osm::ipmi
