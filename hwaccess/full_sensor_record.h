// The full sensor record in the form this library synthesizes for its sensors
// and accepts back from the engine. The byte layout itself lives in the IPMI
// layout library; what is this library's own is below: the fixed field values
// of a synthesized record, the record ID rule and the 64-byte size limit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ipmi/analog_format.h"
#include "ipmi/full_sensor_record.h"
#include "ipmi/sdr_record.h"

namespace osm::hw {

namespace sdr {
using namespace ::osm::ipmi::sdr;
constexpr uint8_t kOwner = 0x45;
constexpr uint8_t kCriticalAssertion = 0x20;
constexpr uint8_t kCriticalThresholds = 0x12;
constexpr size_t kMaxSynthesizedId = 16;
// Callers read records into 64-byte buffers.
constexpr size_t kMaxRecordSize = 64;
}  // namespace sdr

using ipmi::AnalogFormat;
using ipmi::analogFormatOf;
using ipmi::decodeAnalog;
using ipmi::FullSensorRecord;

// Record ID of a sensor number: low byte (number * 16) & 0xFF, high byte number & 0xF0.
uint16_t recordIdOf(uint8_t number);

// The record of a sensor from its varying fields: record ID from the number,
// owner 45h, threshold sensor with both critical thresholds readable, settable
// and asserting; the id is cut to 16 characters. Length 48 + id length.
std::vector<uint8_t> encodeSynthesizedRecord(FullSensorRecord fields);

// Accepts only a full sensor record with its ID string whose length bytes agree
// with `bytes.size()` (byte 4 + 5, and ID length + 48) and that fits 64 bytes.
std::optional<FullSensorRecord> decodeFullSensorRecord(std::span<const uint8_t> bytes);

}  // namespace osm::hw
