// The linear conversion of an IPMI full sensor record, shared by the chip drivers
// and the sensor table:
//
//   value = (M * x + B * 10^offsetExponent) * 10^resultExponent
//
// Exponents are 4-bit two's-complement codes (0..7 positive, 8..15 for -8..-1).
// Codes arrive in looser forms (negative, or a byte-wide code such as 208), so
// they are normalised before use.
#pragma once

#include <array>
#include <cstdint>

namespace osm::hw {

// 10^e for e = 0..7 and 10^(e-16) for e = 8..15.
inline constexpr std::array<double, 16> kPowerOfTen = {
    1.0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  //
    1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,
};

// A negative code becomes its absolute value, a code of 16 or more is divided by 16
// (so 208 gives 13).
constexpr int32_t normalizeExponent(int32_t code) {
  int64_t value = code < 0 ? -int64_t{code} : int64_t{code};
  if (value >= 16) value /= 16;
  return static_cast<int32_t>(value);
}

// The power of ten for an exponent code. A code still wider than four bits after
// normalising (only a corrupt record gives one) keeps its low four bits rather than
// indexing past the table.
constexpr double powerOfTen(int32_t code) {
  return kPowerOfTen[static_cast<uint32_t>(normalizeExponent(code)) & 0x0Fu];
}

// `raw` is the register value already widened with the signedness the caller wants.
constexpr double linearValue(int32_t raw, int32_t m, int32_t b, int32_t resultExponent, int32_t offsetExponent) {
  return (static_cast<double>(m) * raw + static_cast<double>(b) * powerOfTen(offsetExponent)) *
         powerOfTen(resultExponent);
}

}  // namespace osm::hw
