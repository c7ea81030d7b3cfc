// Reads a configuration text line by line the way the format was always read:
// through a 256-byte buffer, so a line longer than 255 bytes (its end included)
// comes out as several lines. A NUL byte ends the text of its line.
#pragma once

#include <optional>
#include <string_view>

namespace osm::hw {

class ConfigLineReader {
 public:
  static constexpr size_t kBufferSize = 256;

  explicit ConfigLineReader(std::string_view text) : rest_(text) {}

  // The next raw line (with its line feed, if any); nothing at the end.
  std::optional<std::string_view> next();
  // The next line, trimmed (text_util.h trimLine).
  std::optional<std::string_view> nextTrimmed();

 private:
  std::string_view rest_;
};

}  // namespace osm::hw
