// Board descriptions and control commands from arbitrary bytes: the text
// before a line "%%" is read as a board; each line after it is run as a
// control command, then as a port write and read of its first bytes.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "board_file.h"
#include "control_commands.h"
#include "text_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osm::boardsim;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find("\n%%\n");
  std::istringstream boardText(std::string(text.substr(0, split)));
  std::string error;
  auto board = readBoard(boardText, error);
  if (!board) board = std::make_unique<Board>();
  if (split == std::string_view::npos) return 0;
  std::istringstream commands(std::string(text.substr(split + 4)));
  std::string line;
  while (std::getline(commands, line)) {
    if (const auto words = tokenize(line)) runCommand(*board, *words);
    if (line.size() >= 3) {
      const auto port = static_cast<uint16_t>(static_cast<uint8_t>(line[0]) << 8 | static_cast<uint8_t>(line[1]));
      uint8_t value = 0;
      board->portOut(port, static_cast<uint8_t>(line[2]));
      board->portIn(port, value);
    }
  }
  return 0;
}
