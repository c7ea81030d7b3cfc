// The text form shared by the SDR and FRU descriptions: CR LF lines of at most
// 256 characters, trimmed, "//" comments, keywords recognised by their
// beginning (any case), and data lines of hexadecimal byte pairs with quoted
// characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osm::fwburn {

inline constexpr size_t kMaxDescriptionLine = 256;
inline constexpr size_t kMaxDataLineBytes = 1024;

class DescriptionLines {
 public:
  explicit DescriptionLines(std::string_view text) : text_(text) {}
  // The next non-empty trimmed line; none at the end of the text.
  std::optional<std::string> next();

 private:
  std::string_view text_;
  size_t offset_ = 0;
};

// Whether the line begins with the keyword, ignoring case.
bool isKeyword(std::string_view line, std::string_view keyword);

// The bytes of a data line: hex digit pairs (blanks, tabs and '#' between them
// skipped), text between single quotes byte for byte. None for a character that
// is none of these, an odd number of hex digits, or an unterminated quote.
std::optional<std::vector<uint8_t>> dataLineBytes(std::string_view line);

}  // namespace osm::fwburn
