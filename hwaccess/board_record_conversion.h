// Between the decoded board configuration record and the library's objects.
#pragma once

#include <memory>

#include "board_config.h"
#include "board_record.h"
#include "sensor_table.h"

namespace osm::hw {

// Chips in order until the first type the factory does not know; parameters
// with one of the eight keys; the watchdog by name.
std::unique_ptr<BoardConfig> boardFromRecord(const BoardRecord& record, const ChipSource& chips);
// Explicit numbering; the fields as they stand (no fan special case); records synthesized.
std::unique_ptr<SensorTable> sensorsFromRecord(const BoardRecord& record);

// The record of a board and its sensors, the parameters taken from each chip's GetParam.
BoardRecord recordFromBoard(const BoardConfig& board, const SensorTable& sensors);

}  // namespace osm::hw
