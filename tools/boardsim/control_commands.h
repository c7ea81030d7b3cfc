// The operator's commands on a running board (peek/poke, sensor values, chip
// answering, board number, request log). Text in, text out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board.h"

namespace osm::boardsim {

struct CommandResult {
  bool ok = false;
  std::string text;  // output lines, or the reason of a failure
};

CommandResult runCommand(Board& board, const std::vector<std::string>& words);

}  // namespace osm::boardsim
