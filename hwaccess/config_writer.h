// Writes the board and its sensors back as a configuration file, in the layout
// the readers take.
#pragma once

#include <string>

#include "board_config.h"
#include "sensor_table.h"

namespace osm::hw {

std::string formatConfiguration(const BoardConfig& board, const SensorTable& sensors);

// Replaces the file whole (temporary file, then rename): a failed save leaves the
// previous file as it was. False when the file cannot be written.
bool saveConfiguration(const std::string& path, const BoardConfig& board, const SensorTable& sensors);

}  // namespace osm::hw
