// Reads the sensors section of a configuration file ("<NUMBER>" and the
// "<SENSOR>" blocks) into a SensorTable, converting the limits to raw bytes and
// synthesizing each sensor's record.
#pragma once

#include <memory>
#include <string_view>

#include "sensor_table.h"

namespace osm::hw {

// Never fails: text without "<NUMBER>" gives an empty table; a file that ends
// early keeps the sensors read completely so far.
std::unique_ptr<SensorTable> readSensorsSection(std::string_view text);

}  // namespace osm::hw
