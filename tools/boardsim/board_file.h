// Reads a board description (format in README.md) into a Board.
#pragma once

#include <istream>
#include <memory>
#include <string>

#include "board.h"

namespace osm::boardsim {

// None on the first bad line; `error` then names the line and the fault.
std::unique_ptr<Board> readBoard(std::istream& in, std::string& error);
std::unique_ptr<Board> readBoardFile(const std::string& path, std::string& error);

}  // namespace osm::boardsim
