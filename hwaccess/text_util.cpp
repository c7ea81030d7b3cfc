/*
 * Scans configuration-file text without the process locale. trimLine cuts lines to their content.
 * The integer readers scan digits by hand and reduce the result to 32 bits. parseDouble uses
 * strtod_l with one shared C locale, and lowByteOfTruncated turns a double into a byte.
 */
#include "text_util.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

namespace osm::hw {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

locale_t cLocale() {
  // Created on the first call and reused by every parseDouble call.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

std::string_view trimLine(std::string_view line) {
  size_t begin = 0;
  while (begin < line.size() && isBlank(line[begin])) ++begin;
  line.remove_prefix(begin);
  // Leading blanks go first, so a line holding only a comment becomes empty, and "  x = 1 // note"
  // gives "x = 1".
  if (const size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

int32_t parseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The cap is 2^63, whose low 32 bits are zero, so a run of twenty nines reads as 0.
  constexpr uint64_t kSaturated = uint64_t{1} << 63;
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value >= kSaturated / 10 ? kSaturated : std::min(value * 10 + static_cast<uint64_t>(text[i] - '0'), kSaturated);
  }
  // Negation is unsigned before the low word is kept: "-5" gives 2^64-5, low word 0xFFFFFFFB,
  // which reads as -5.
  if (negative) value = 0 - value;
  return static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
}

uint32_t parseAmpersandHex(std::string_view text) {
  // For "&H2A" the loop skips "&H", and the piece runs to the next '&' or 'H', so "2A" yields 42.
  // A "0x" prefix is skipped only when a hex digit follows it.
  size_t i = 0;
  while (i < text.size() && (text[i] == '&' || text[i] == 'H')) ++i;
  size_t end = i;
  while (end < text.size() && text[end] != '&' && text[end] != 'H') ++end;
  std::string_view piece = text.substr(i, end - i);
  size_t j = 0;
  while (j < piece.size() && isSpace(piece[j])) ++j;
  bool negative = false;
  if (j < piece.size() && (piece[j] == '+' || piece[j] == '-')) negative = piece[j++] == '-';
  if (j + 1 < piece.size() && piece[j] == '0' && asciiLower(piece[j + 1]) == 'x' && j + 2 < piece.size() &&
      hexDigit(piece[j + 2]) >= 0) {
    j += 2;
  }
  uint32_t value = 0;
  for (; j < piece.size() && hexDigit(piece[j]) >= 0; ++j) value = value * 16 + static_cast<uint32_t>(hexDigit(piece[j]));
  return negative ? 0 - value : value;
}

double parseDouble(std::string_view text) {
  // strtod needs a terminated string; a configuration line is short.
  const std::string copy(text.substr(0, text.find('\0')));
  return strtod_l(copy.c_str(), nullptr, cLocale());
}

uint8_t lowByteOfTruncated(double value) {
  // 9.0e18 is below the int64 maximum, so the cast stays defined. 300.7 becomes 300 with low byte
  // 44, and -1.5 becomes -1 with low byte 255.
  if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return 0;
  return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

}  // namespace osm::hw
