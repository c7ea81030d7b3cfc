// The board number an engine reports, mapped to the board model id that names
// the board picture and heads the per-server settings file.
#pragma once

#include <QString>

#include <optional>

namespace osm::console {

// Numbers 1 to 26, and the host board's number (HOST, common/host_board_number.h);
// any other number is a board the console does not support.
std::optional<QString> boardModelId(int boardNumber);

}  // namespace osm::console
