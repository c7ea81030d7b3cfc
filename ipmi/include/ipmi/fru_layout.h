// FRU information storage: the common header, the chassis, board and product
// info areas and their type/length fields, and the zero-sum checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

namespace osm::ipmi::fru {

// Offsets and lengths in the header and areas count in multiples of 8 bytes.
inline constexpr std::size_t kMultiple = 8;
inline constexpr uint8_t kFormatVersion = 0x01;
inline constexpr uint8_t kEndOfFields = 0xC1;
inline constexpr uint8_t kTypeLengthAscii = 0xC0;  // 8-bit ASCII + Latin 1
inline constexpr uint8_t kFieldLengthMask = 0x3F;
inline constexpr uint8_t kDefaultDevice = 0;

namespace common {
inline constexpr std::size_t kFormat = 0;
inline constexpr std::size_t kInternalUse = 1;
inline constexpr std::size_t kChassis = 2;
inline constexpr std::size_t kBoard = 3;
inline constexpr std::size_t kProduct = 4;
inline constexpr std::size_t kMultiRecord = 5;
inline constexpr std::size_t kPad = 6;
inline constexpr std::size_t kChecksum = 7;
inline constexpr std::size_t kSize = 8;
}  // namespace common

namespace area {
inline constexpr std::size_t kFormat = 0;
inline constexpr std::size_t kLength = 1;
// Chassis info area.
inline constexpr std::size_t kChassisType = 2;
inline constexpr std::size_t kChassisFields = 3;
// Board info area: manufacturing date and time, minutes since 1996-01-01 00:00 UTC (3 bytes LE).
inline constexpr std::size_t kBoardLanguage = 2;
inline constexpr std::size_t kBoardDate = 3;
inline constexpr std::size_t kBoardFields = 6;
// Product info area.
inline constexpr std::size_t kProductLanguage = 2;
inline constexpr std::size_t kProductFields = 3;
}  // namespace area

// Seconds from 1970-01-01 to 1996-01-01 00:00 UTC.
inline constexpr int64_t kBoardDateEpoch = 820454400;

// Multirecord header.
namespace multirecord {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kFormat = 1;  // end of list in bit 7, format in 3..0
inline constexpr std::size_t kLength = 2;
inline constexpr std::size_t kRecordChecksum = 3;
inline constexpr std::size_t kHeaderChecksum = 4;
inline constexpr std::size_t kHeaderSize = 5;
inline constexpr uint8_t kEndOfList = 0x80;
}  // namespace multirecord

// The byte that makes `bytes` plus itself sum to 0 modulo 256.
inline uint8_t zeroSumChecksum(std::span<const uint8_t> bytes) {
  const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
  return static_cast<uint8_t>(-sum & 0xFF);
}

inline std::size_t fieldLength(uint8_t typeLength) { return typeLength & kFieldLengthMask; }

}  // namespace osm::ipmi::fru
