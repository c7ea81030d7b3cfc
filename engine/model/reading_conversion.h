// Linear conversion between a sensor's raw reading byte and its value in the
// sensor's unit, with the factors of its full sensor record. Non-linear sensors
// read as their raw byte; no linearization function is applied.
#pragma once

#include <cstdint>
#include <optional>

#include "ipmi/analog_format.h"
#include "ipmi/linear_factors.h"
#include "sdr_record.h"

namespace osm::engine {

struct ConversionFactors : ipmi::LinearFactors {
  ipmi::AnalogFormat analogFormat = ipmi::AnalogFormat::Unsigned;
};

ConversionFactors decodeConversionFactors(sdr::RecordBytes record);

// Fails for a record without an analog reading (format 3).
std::optional<double> rawToValue(uint8_t raw, sdr::RecordBytes record);

// The value as the console shows it: rawToValue, with fans counted per second
// turned into revolutions per minute.
std::optional<double> rawToShownValue(uint8_t raw, sdr::RecordBytes record);

// Fails for a non-linear record, format 3, a zero M, or a value that no raw
// number can stand for.
std::optional<uint8_t> valueToRaw(double value, sdr::RecordBytes record);

}  // namespace osm::engine
