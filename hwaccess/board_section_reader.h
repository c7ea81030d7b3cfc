// Reads the board section of a configuration file ("<KSM>", "<MB>", the model,
// the chips with their parameters, the watchdog) into a BoardConfig.
#pragma once

#include <memory>
#include <string_view>

#include "board_config.h"

namespace osm::hw {

// Never fails: text without "<KSM>" and "<MB>" gives an empty board.
std::unique_ptr<BoardConfig> readBoardSection(std::string_view text, const ChipSource& chips);

// True when the first "<MODEL>" line of the text carries `model` (ignoring case).
bool configurationModelMatches(std::string_view text, std::string_view model);

}  // namespace osm::hw
