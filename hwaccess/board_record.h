// The board record file "mbconf": a checksummed header with one record offset
// per board number, and per board a fixed-layout board configuration record
// (all integers little-endian, text NUL-terminated within its field).
//
// This header holds the byte layouts (named offsets), the plain decoded form of a
// board configuration record, and its one encoder and one decoder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace osm::hw {

namespace mbconf {
// File header.
constexpr std::string_view kFileMagic = "_MBCONF_";
constexpr size_t kMagic = 0;
constexpr size_t kVersion = 8;
constexpr size_t kHeaderLength = 9;
constexpr size_t kBoardCount = 13;
constexpr size_t kOffsets = 15;  // u32 per board number, board n at 15 + 4(n-1)
constexpr uint8_t kFormatVersion = 1;
constexpr uint32_t kMaxHeaderLength = 256;
constexpr uint32_t minHeaderLength(uint32_t boards) { return 16 + 4 * boards; }

// Board record framing.
constexpr std::string_view kRecordMagic = "_BOARD_";
constexpr size_t kRecordLength = 7;  // u32, counted from the record's first byte
constexpr size_t kRecordPayload = 11;
constexpr size_t kRecordOverhead = 12;  // magic, length and one final byte

// Board configuration record (the payload).
constexpr size_t kPayloadSize = 12424;
constexpr size_t kModel = 0;
constexpr size_t kSouthBridge = 32;
constexpr size_t kChipCount = 64;
constexpr size_t kChips = 68;
constexpr size_t kChipSize = 388;
constexpr size_t kMaxChips = 8;
constexpr size_t kWatchdogChip = 3172;
constexpr size_t kSensorCount = 3204;
constexpr size_t kSensors = 3208;
constexpr size_t kSensorSize = 144;
constexpr size_t kMaxSensors = 64;
constexpr size_t kTextSize = 32;

// Chip entry.
constexpr size_t kChipId = 0;
constexpr size_t kChipType = 32;
constexpr size_t kParamCount = 64;
constexpr size_t kParams = 68;
constexpr size_t kParamSize = 40;
constexpr size_t kMaxParams = 8;
constexpr size_t kParamKey = 0;
constexpr size_t kParamValue = 32;  // 8 bytes: a byte key uses the first, a 32-bit key the first four

// Sensor entry.
constexpr size_t kSensorName = 0;
constexpr size_t kSensorChipId = 32;
constexpr size_t kSensorNumber = 64;
constexpr size_t kSensorChannel = 65;
constexpr size_t kSensorRegister = 66;
constexpr size_t kSensorUnit = 67;
constexpr size_t kSensorUnitSize = 33;
constexpr size_t kSensorM = 100;
constexpr size_t kSensorB = 104;
constexpr size_t kSensorResultExponent = 108;
constexpr size_t kSensorOffsetExponent = 112;
constexpr size_t kSensorUpperRaw = 116;
constexpr size_t kSensorLowerRaw = 117;
constexpr size_t kSensorPosition = 120;  // 4 x i32
constexpr size_t kSensorAlertFlags = 136;
constexpr size_t kSensorPwmRegister = 140;
}  // namespace mbconf

struct BoardRecordParam {
  std::string key;
  std::array<uint8_t, 8> value{};
};

struct BoardRecordChip {
  std::string id;
  std::string type;
  std::vector<BoardRecordParam> params;  // at most 8
};

struct BoardRecordSensor {
  std::string name;
  std::string chipId;
  uint8_t number = 0;
  uint8_t channel = 0;
  uint8_t reg = 0;
  std::string unit;
  int32_t m = 0;
  int32_t b = 0;
  int32_t resultExponent = 0;
  int32_t offsetExponent = 0;
  uint8_t upperRaw = 0;
  uint8_t lowerRaw = 0;
  std::array<int32_t, 4> position{};
  uint8_t alertFlags = 0;
  uint8_t pwmRegister = 0;
};

struct BoardRecord {
  std::string model;
  std::string southBridge;
  std::vector<BoardRecordChip> chips;  // at most 8
  std::string watchdogChip;
  std::vector<BoardRecordSensor> sensors;  // at most 64
};

// Always kPayloadSize bytes; text longer than its field is cut to leave the NUL,
// lists longer than their slots are cut.
std::vector<uint8_t> encodeBoardRecord(const BoardRecord& record);
// Reads what fits; a payload shorter than kPayloadSize counts as zero-filled.
BoardRecord decodeBoardRecord(std::span<const uint8_t> payload);

}  // namespace osm::hw
