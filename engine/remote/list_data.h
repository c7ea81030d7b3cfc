// The 32-bit item code of GetListData and its decoding.
#pragma once

#include <cstdint>

namespace osm::engine {

// Worked example: the code 0x49123005 decodes to operation 4, listClass 9, selector 0x12
// (selectorHigh 1, selectorLow 2), kind 3 and index 5.
struct ListDataCode {
  uint8_t operation;  // bits 31-28
  uint8_t listClass;  // bits 27-24
  uint8_t selector;   // bits 23-16
  uint8_t kind;       // bits 15-12
  uint16_t index;     // bits 11-0, 1-based

  uint8_t selectorHigh() const { return selector >> 4; }
  uint8_t selectorLow() const { return selector & 0x0F; }
};

constexpr ListDataCode decodeListDataCode(uint32_t code) {
  // The operation needs no mask, since shifting a 32-bit value by 28 leaves only four bits. Index
  // keeps twelve bits, 0 to 4095, and nothing here rejects 0.
  return ListDataCode{static_cast<uint8_t>(code >> 28), static_cast<uint8_t>((code >> 24) & 0x0F),
                      static_cast<uint8_t>((code >> 16) & 0xFF), static_cast<uint8_t>((code >> 12) & 0x0F),
                      static_cast<uint16_t>(code & 0x0FFF)};
}

inline constexpr uint8_t kListOperationAbort = 8;
inline constexpr uint8_t kListOperationBlob = 4;

inline constexpr uint8_t kListInventory = 1;
inline constexpr uint8_t kListRecords = 2;
inline constexpr uint8_t kListSensors = 3;
inline constexpr uint8_t kListEventLog = 4;
inline constexpr uint8_t kListBlobA = 9;
inline constexpr uint8_t kListBlobB = 10;

}  // namespace osm::engine
