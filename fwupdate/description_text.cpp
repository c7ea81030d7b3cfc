/*
 * Splits description text into trimmed, non-empty lines and reads the bytes of data lines.
 * DescriptionLines walks a borrowed view with an offset, so the text must outlive it. trim() cuts
 * at the first "//", even inside quotes, and then strips blanks and line breaks. isKeyword
 * compares only the keyword's length of the line, ignoring case. dataLineBytes pairs hex digits
 * and copies quoted characters as they stand.
 */
#include "description_text.h"

#include <algorithm>
#include <cctype>

namespace osm::fwburn {
namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view line) {
  if (const size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && isTrimmed(line.front())) line.remove_prefix(1);
  while (!line.empty() && isTrimmed(line.back())) line.remove_suffix(1);
  return line;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A 300-character text without CR LF gives a 256-character line and then a 44-character one. The
// two break characters are skipped only when the break ends the piece. A lone LF stays inside the
// line unless trimming removes it at an end. Empty lines are passed over.
std::optional<std::string> DescriptionLines::next() {
  while (offset_ < text_.size()) {
    // Only CR LF ends a line; 256 characters without one continue as the next line.
    const std::string_view rest = text_.substr(offset_);
    const size_t end = rest.find("\r\n");
    size_t length = std::min({end, rest.size(), kMaxDescriptionLine});
    const bool endsAtBreak = length == end;
    const std::string_view raw = rest.substr(0, length);
    offset_ += length + (endsAtBreak ? 2 : 0);
    const std::string_view line = trim(raw);
    if (!line.empty()) return std::string(line);
  }
  return std::nullopt;
}

bool isKeyword(std::string_view line, std::string_view keyword) {
  return line.size() >= keyword.size() &&
         std::equal(keyword.begin(), keyword.end(), line.begin(), [](char k, char c) {
           return std::toupper(static_cast<unsigned char>(k)) == std::toupper(static_cast<unsigned char>(c));
         });
}

// Blanks and '#' do not reset a pending digit, so "4 1" gives 0x41. "41'BC'44" gives 0x41, 'B',
// 'C', 0x44. A quote opening between two digits is refused. The size limit is checked only after
// the whole line is read.
std::optional<std::vector<uint8_t>> dataLineBytes(std::string_view line) {
  std::vector<uint8_t> bytes;
  int pendingNibble = -1;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '#') continue;
    if (c == '\'') {
      if (pendingNibble >= 0) return std::nullopt;
      const size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      bytes.insert(bytes.end(), line.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                   line.begin() + static_cast<std::ptrdiff_t>(close));
      i = close;
      continue;
    }
    const int value = hexValue(c);
    if (value < 0) return std::nullopt;
    if (pendingNibble < 0) {
      pendingNibble = value;
    } else {
      bytes.push_back(static_cast<uint8_t>(pendingNibble << 4 | value));
      pendingNibble = -1;
    }
  }
  if (pendingNibble >= 0 || bytes.size() > kMaxDataLineBytes) return std::nullopt;
  return bytes;
}

}  // namespace osm::fwburn
