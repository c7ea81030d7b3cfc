// Text helpers of the configuration file format: line trimming and the lenient
// number forms the format has always accepted (tags compare with text_case.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_case.h"

namespace osm::hw {

// Drops leading blanks (space, tab, CR, LF), everything from the first "//" on,
// and trailing blanks.
std::string_view trimLine(std::string_view line);

// A decimal integer as the format writes it: leading blanks and one sign allowed,
// stops at the first non-digit, no digits give 0. Like the C library on a 64-bit
// machine, the value saturates at 64 bits and keeps its low 32 bits (so
// 4294967295 reads as -1, that is 0xFFFFFFFF for a 32-bit key).
int32_t parseDecimal(std::string_view text);

// The hexadecimal value of a "&H2A" line: the text is split at '&' and 'H' and
// the first remaining piece is read as a hexadecimal number (0 when it has none).
uint32_t parseAmpersandHex(std::string_view text);

// A decimal floating-point number in the C locale, stopping at the first
// character that does not belong to it; 0 when there is none.
double parseDouble(std::string_view text);

// Truncates toward zero and keeps the low byte; NaN and values far outside any
// integer range give 0 rather than undefined behaviour.
uint8_t lowByteOfTruncated(double value);

}  // namespace osm::hw
