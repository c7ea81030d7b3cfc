// The fixed word tables behind a sensor's unit text and the status text of
// discrete sensors, indexed by the codes of the sensor's record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdr_record.h"

namespace osm::engine {

// Unit name for base unit codes 1..89, empty otherwise.
std::string_view unitName(uint8_t baseUnit);
// Rate suffix for rate unit codes 0..7 ("" for none).
std::string_view rateSuffix(uint8_t rateUnit);
// Texts per state bit, bit 0 first; empty for a type without texts.
std::span<const std::string_view> genericStateTexts(uint8_t eventReadingType);
std::span<const std::string_view> sensorSpecificStateTexts(uint8_t sensorType);

// Base unit name followed by the rate suffix, or empty for an unknown unit.
std::string unitText(sdr::RecordBytes record);
// The texts of every set bit, lowest first, joined by CR LF.
std::string stateTextList(std::span<const std::string_view> texts, uint16_t status);

}  // namespace osm::engine
