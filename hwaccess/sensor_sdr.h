// A sensor and its IPMI record: synthesizing the record from the sensor's fields,
// and applying a record handed back by the engine to the sensor.
#pragma once

#include <cstdint>
#include <span>

#include "sensor_record.h"

namespace osm::hw {

// Replaces the sensor's record with one built from its current fields.
void synthesizeRecord(SensorRecord& sensor);

// Takes name, number, M, B, exponents and both critical limits from the record;
// unit, chip, channel, register, position, PWM register and flags stay. The caller
// has already checked the record's shape (decodeFullSensorRecord).
void applyRecord(SensorRecord& sensor, std::span<const uint8_t> record);

}  // namespace osm::hw
