// What a sensor's raw values mean: the threshold bits of a reading in the form
// of an IPMI Get Sensor Reading reply, and the limits in the sensor's unit.
#pragma once

#include <array>
#include <cstdint>

#include "ipmi/sensor_reading.h"
#include "sensor_record.h"

namespace osm::hw {

namespace reading = ::osm::ipmi::reading;

// The four reply bytes for a raw reading, compared strictly with the sensor's
// raw limits in the analog data format of its record (synthesized when missing).
std::array<uint8_t, 4> readingBytes(SensorRecord& sensor, uint8_t raw);

struct Limits {
  double upper = 0;
  double lower = 0;
};
// Normalises the sensor's exponent codes in place first.
Limits limitsOf(SensorRecord& sensor);

}  // namespace osm::hw
