/*
 * Turns a sensor record's event/reading type and a 16-bit status word into the words the alert log
 * and mail show. Threshold types take the text of the highest set comparison bit from a fixed
 * table. Generic and sensor-specific discrete types join the per-bit texts of the shared tables.
 * OEM and all other codes get fixed words.
 */
#include "status_text.h"

#include <array>
#include <string_view>

#include "sensor_text_tables.h"

namespace osm::engine {
namespace {

struct ThresholdBit {
  uint8_t bit;
  std::string_view text;
};

// Lowest first: a later set bit replaces the text of an earlier one.
constexpr std::array<ThresholdBit, 6> kThresholdBits = {{
    {0x01, "<= lower non-critical threshold"},
    {0x02, "<= lower critical threshold"},
    {0x04, "<= lower non-recoverable threshold"},
    {0x08, ">= upper non-critical threshold"},
    {0x10, ">= upper critical threshold"},
    {0x20, ">= upper non-recoverable threshold"},
}};

constexpr uint8_t kThresholdType = 0x01;
constexpr uint8_t kSensorSpecificType = 0x6F;

}  // namespace

std::string thresholdStatusText(uint8_t thresholdStatus) {
  std::string_view text = "The sensor reading is OK";
  // Every entry is checked in table order, so the last set bit wins: status 0x03 ends on "<= lower
  // critical threshold", while 0 or bits above 0x20 keep the OK text.
  for (const ThresholdBit& entry : kThresholdBits) {
    if (thresholdStatus & entry.bit) text = entry.text;
  }
  return std::string(text);
}

std::string statusText(sdr::RecordBytes record, uint16_t status) {
  const uint8_t type = sdr::byteAt(record, sdr::kEventReadingType);
  // Only the low byte holds comparison bits: 0x0112 becomes 0x12, whose highest table bit 0x10
  // gives the upper critical text.
  if (type == kThresholdType) return thresholdStatusText(static_cast<uint8_t>(status & 0xFF));
  if (type >= 0x02 && type <= 0x0B) return stateTextList(genericStateTexts(type), status);
  if (type == kSensorSpecificType) {
    // A record that is not a sensor record is looked up as sensor type 0.
    const uint8_t sensorType = sdr::isSensorRecord(record) ? sdr::byteAt(record, sdr::kSensorType) : 0;
    std::string list = stateTextList(sensorSpecificStateTexts(sensorType), status);
    // Unlike the generic types, which return empty, no matching set bit here gives "No error
    // found".
    return list.empty() ? "No error found" : list;
  }
  if (type >= 0x70 && type <= 0x7F) return "OEM";
  return "Unspecified";
}

}  // namespace osm::engine
