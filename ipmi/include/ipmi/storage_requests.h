// Request and response data of the storage commands (SDR repository, SEL, FRU)
// and the watchdog, as named offsets with their encoders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace osm::ipmi {

inline constexpr uint16_t kLastRecordId = 0xFFFF;

inline constexpr uint16_t getU16(std::span<const uint8_t> bytes, std::size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline constexpr uint32_t getU32(std::span<const uint8_t> bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) | (uint32_t{bytes[offset + 3]} << 24);
}
inline constexpr void putU16(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline constexpr void putU32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Get SDR and Get SEL Entry: reservation, record ID, offset, bytes to read.
namespace get_record {
inline constexpr std::size_t kReservation = 0;
inline constexpr std::size_t kRecordId = 2;
inline constexpr std::size_t kOffset = 4;
inline constexpr std::size_t kCount = 5;
inline constexpr std::size_t kSize = 6;
// Response data: the next record ID, then the record bytes.
inline constexpr std::size_t kNextRecordId = 0;
inline constexpr std::size_t kRecordData = 2;
}  // namespace get_record

inline constexpr std::array<uint8_t, get_record::kSize> encodeGetRecord(uint16_t reservation, uint16_t recordId,
                                                                        uint8_t offset, uint8_t count) {
  std::array<uint8_t, get_record::kSize> data{};
  putU16(data, get_record::kReservation, reservation);
  putU16(data, get_record::kRecordId, recordId);
  data[get_record::kOffset] = offset;
  data[get_record::kCount] = count;
  return data;
}

// Partial Add SDR: reservation, record ID, offset, in-progress byte, data.
namespace partial_add {
inline constexpr std::size_t kReservation = 0;
inline constexpr std::size_t kRecordId = 2;
inline constexpr std::size_t kOffset = 4;
inline constexpr std::size_t kProgress = 5;
inline constexpr std::size_t kData = 6;
inline constexpr uint8_t kInProgress = 0x00;
inline constexpr uint8_t kLastPiece = 0x01;
inline constexpr std::size_t kPieceSize = 16;
}  // namespace partial_add

// Clear SDR Repository: reservation, 'C' 'L' 'R', then initiate or get status.
namespace clear_sdr {
inline constexpr std::size_t kReservation = 0;
inline constexpr std::size_t kSignature = 2;
inline constexpr std::size_t kAction = 5;
inline constexpr std::size_t kSize = 6;
inline constexpr uint8_t kInitiateErase = 0xAA;
inline constexpr uint8_t kGetStatus = 0x00;
inline constexpr uint8_t kEraseInProgress = 0x00;
inline constexpr uint8_t kEraseCompleted = 0x01;
}  // namespace clear_sdr

inline constexpr std::array<uint8_t, clear_sdr::kSize> encodeClearSdr(uint16_t reservation, uint8_t action) {
  return {static_cast<uint8_t>(reservation & 0xFF), static_cast<uint8_t>(reservation >> 8), 'C', 'L', 'R', action};
}

// Get SEL Info response data.
namespace sel_info {
inline constexpr std::size_t kVersion = 0;
inline constexpr std::size_t kEntries = 1;
inline constexpr std::size_t kFreeSpace = 3;
inline constexpr std::size_t kLastAddition = 5;
inline constexpr std::size_t kLastErase = 9;
inline constexpr std::size_t kSupport = 13;
inline constexpr std::size_t kSize = 14;
}  // namespace sel_info

// A SEL entry (record type 02h, system event).
namespace sel_entry {
inline constexpr std::size_t kRecordId = 0;
inline constexpr std::size_t kRecordType = 2;
inline constexpr std::size_t kTimestamp = 3;
inline constexpr std::size_t kGeneratorId = 7;
inline constexpr std::size_t kEvmRevision = 9;
inline constexpr std::size_t kSensorType = 10;
inline constexpr std::size_t kSensorNumber = 11;
inline constexpr std::size_t kEventDirType = 12;  // bit 7 deassertion, 6..0 event/reading type
inline constexpr std::size_t kEventData1 = 13;
inline constexpr std::size_t kEventData2 = 14;
inline constexpr std::size_t kEventData3 = 15;
inline constexpr std::size_t kSize = 16;
inline constexpr uint8_t kSystemEvent = 0x02;
}  // namespace sel_entry

// Read FRU Data: device, offset, count. Response: count returned, then the data.
namespace fru_read {
inline constexpr std::size_t kDevice = 0;
inline constexpr std::size_t kOffset = 1;
inline constexpr std::size_t kCount = 3;
inline constexpr std::size_t kSize = 4;
inline constexpr std::size_t kReturnedCount = 0;
inline constexpr std::size_t kData = 1;
}  // namespace fru_read

inline constexpr std::array<uint8_t, fru_read::kSize> encodeReadFru(uint8_t device, uint16_t offset, uint8_t count) {
  std::array<uint8_t, fru_read::kSize> data{};
  data[fru_read::kDevice] = device;
  putU16(data, fru_read::kOffset, offset);
  data[fru_read::kCount] = count;
  return data;
}

// Write FRU Data: device, offset, then the bytes. Response: count written.
namespace fru_write {
inline constexpr std::size_t kDevice = 0;
inline constexpr std::size_t kOffset = 1;
inline constexpr std::size_t kData = 3;
}  // namespace fru_write

// Get FRU Inventory Area Info response: area size (LE), access by words in bit 0.
namespace fru_info {
inline constexpr std::size_t kAreaSize = 0;
inline constexpr std::size_t kAccess = 2;
inline constexpr std::size_t kSize = 3;
}  // namespace fru_info

// Set Watchdog Timer request data.
namespace watchdog {
inline constexpr std::size_t kTimerUse = 0;
inline constexpr std::size_t kTimerActions = 1;
inline constexpr std::size_t kPreTimeout = 2;
inline constexpr std::size_t kExpirationFlags = 3;
inline constexpr std::size_t kCountdown = 4;  // 100 ms units, LE
inline constexpr std::size_t kSize = 6;
inline constexpr uint8_t kUseSmsOs = 0x04;
inline constexpr uint8_t kHardReset = 0x01;
inline constexpr uint16_t kTicksPerMinute = 600;
}  // namespace watchdog

// The Set Watchdog Timer request for a countdown of `minutes`, as the engine
// arms it: SMS/OS use, hard reset, no pre-timeout.
inline constexpr std::array<uint8_t, watchdog::kSize> encodeSetWatchdog(uint8_t minutes) {
  std::array<uint8_t, watchdog::kSize> data{};
  data[watchdog::kTimerUse] = watchdog::kUseSmsOs;
  data[watchdog::kTimerActions] = watchdog::kHardReset;
  putU16(data, watchdog::kCountdown, static_cast<uint16_t>(minutes * watchdog::kTicksPerMinute));
  return data;
}

// Firmware commands: a flash address (LE) and for program 16 data bytes.
namespace firmware {
inline constexpr std::size_t kAddress = 0;
inline constexpr std::size_t kData = 4;
inline constexpr std::size_t kChunkSize = 16;
}  // namespace firmware

}  // namespace osm::ipmi
