// The linear conversion of IPMI full sensor records, shared by the sensor table
// and every chip driver:
//
//   value = (M * x + B * 10^offsetExp) * 10^resultExp
//
// Exponents are 4-bit two's-complement codes (0..7 mean 10^0..10^7, 8..15 mean
// 10^-8..10^-1). Codes arrive from hand-written files, so they are normalised
// before use: a negative code counts by its absolute value and a code of 16 or
// more is divided by 16 (a byte-wide code such as 208 gives 13).
#pragma once

#include <cstdint>

namespace osm::hw {

// Always in 0..15. Codes 16..255 are divided by 16 once; larger ones are divided
// until they fit, so a garbage code can never index past the table.
int32_t normalizeExponent(int64_t code);

// 10 to the power the code stands for, after normalising it.
double powerOfTen(int64_t code);

// The linear value of an already decoded raw reading x.
double linearValue(int32_t m, int32_t b, double x, int64_t resultExp, int64_t offsetExp);

}  // namespace osm::hw
