// The words the alert log and alert mail show for a sensor's status.
#pragma once

#include <cstdint>
#include <string>

#include "sdr_record.h"

namespace osm::engine {

// Threshold sensors: the text of the highest set comparison bit, or the OK text.
std::string thresholdStatusText(uint8_t thresholdStatus);

// By the record's event/reading type: threshold, generic discrete,
// sensor-specific, OEM or unspecified. `status` is the 16-bit status word.
std::string statusText(sdr::RecordBytes record, uint16_t status);

}  // namespace osm::engine
