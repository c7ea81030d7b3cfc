// The linear conversion factors of a full sensor record:
//
//   value = (M * x + B * 10^offsetExponent) * 10^resultExponent
//
// M and B are 10-bit two's-complement numbers split over a low byte and bits
// 7..6 of the next byte; the exponents are 4-bit two's-complement nibbles of
// one byte (result high, offset low).
#pragma once

#include <cstdint>
#include <span>

#include "ipmi/sdr_record.h"

namespace osm::ipmi {

struct TenBitField {
  uint8_t low = 0;
  uint8_t highBits = 0;  // bits 9..8 of the value in bits 7..6, other bits 0
};

constexpr TenBitField encodeTenBit(int32_t value) {
  const auto bits = static_cast<uint32_t>(value) & 0x3FFu;
  return {static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) << 6)};
}

// Bits 5..0 of `highByte` (tolerance or accuracy) are ignored.
constexpr int32_t decodeTenBit(uint8_t low, uint8_t highByte) {
  const int32_t value = low | ((highByte >> 6) << 8);
  return (value & 0x200) ? value - 0x400 : value;
}

// A 4-bit exponent code (0..15) as the signed power it stands for (-8..7).
constexpr int32_t signedNibble(uint8_t code) {
  const int32_t nibble = code & 0x0F;
  return (nibble & 0x08) ? nibble - 0x10 : nibble;
}

constexpr uint8_t encodeExponents(int32_t resultExponent, int32_t offsetExponent) {
  return static_cast<uint8_t>(((resultExponent & 0x0F) << 4) | (offsetExponent & 0x0F));
}

struct LinearFactors {
  bool linear = true;  // linearization code 0 (the others are not converted)
  int32_t m = 0;
  int32_t b = 0;
  int32_t resultExponent = 0;  // signed, -8..7
  int32_t offsetExponent = 0;
};

// Missing bytes of a short record read as 0.
inline LinearFactors decodeLinearFactors(sdr::RecordBytes record) {
  using sdr::byteAt;
  LinearFactors f;
  f.linear = (byteAt(record, sdr::kLinearization) & 0x7F) == 0;
  f.m = decodeTenBit(byteAt(record, sdr::kMLow), byteAt(record, sdr::kMHighTolerance));
  f.b = decodeTenBit(byteAt(record, sdr::kBLow), byteAt(record, sdr::kBHighAccuracy));
  const uint8_t exponents = byteAt(record, sdr::kExponents);
  f.resultExponent = signedNibble(exponents >> 4);
  f.offsetExponent = signedNibble(exponents);
  return f;
}

// Writes M, B and both exponents into a record of at least 30 bytes, keeping the
// tolerance and accuracy bits beside M and B.
inline void encodeLinearFactors(std::span<uint8_t> record, int32_t m, int32_t b, int32_t resultExponent,
                                int32_t offsetExponent) {
  if (record.size() <= sdr::kExponents) return;
  const TenBitField mField = encodeTenBit(m);
  const TenBitField bField = encodeTenBit(b);
  record[sdr::kMLow] = mField.low;
  record[sdr::kMHighTolerance] = static_cast<uint8_t>((record[sdr::kMHighTolerance] & 0x3F) | mField.highBits);
  record[sdr::kBLow] = bField.low;
  record[sdr::kBHighAccuracy] = static_cast<uint8_t>((record[sdr::kBHighAccuracy] & 0x3F) | bField.highBits);
  record[sdr::kExponents] = encodeExponents(resultExponent, offsetExponent);
}

}  // namespace osm::ipmi
