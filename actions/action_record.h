// $OSM_ACTIONS_RECORD=FILE: beeps, reboots and power-offs are written to FILE as
// one line each instead of being carried out (tests and demos always set it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace osm::act {

// The record file when recording is asked for.
std::optional<std::string> actionRecordFile();
// Appends `line` and a line feed in one write; false when the file cannot be written.
bool appendActionRecord(const std::string& file, std::string_view line);

}  // namespace osm::act
