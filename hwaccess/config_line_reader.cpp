/*
 * Cuts the remaining text into lines of at most 255 bytes, ending a line early after its line
 * feed, and stops each line's text at its first NUL byte.
 */
#include "config_line_reader.h"

#include <algorithm>

#include "text_util.h"

namespace osm::hw {

std::optional<std::string_view> ConfigLineReader::next() {
  if (rest_.empty()) return std::nullopt;
  // A 300-byte line comes out as 255 bytes and then the remaining 45 with the feed.
  size_t length = std::min(rest_.size(), kBufferSize - 1);
  if (const size_t feed = rest_.substr(0, length).find('\n'); feed != std::string_view::npos) length = feed + 1;
  std::string_view line = rest_.substr(0, length);
  rest_.remove_prefix(length);
  // Bytes after a NUL are consumed but dropped.
  return line.substr(0, line.find('\0'));
}

std::optional<std::string_view> ConfigLineReader::nextTrimmed() {
  auto line = next();
  if (!line) return std::nullopt;
  return trimLine(*line);
}

}  // namespace osm::hw
