// What osmctl shows of a BMC server through the engine: the system event log
// decoded (time, sensor, event text) and the FRU inventory fields, and the
// status at a glance of a sensor from its reading bytes.
#pragma once

#include <cstdint>
#include <string>

#include "ctl_options.h"

namespace osm::ctl {

int selCommand(const CtlOptions& options);
int fruViewCommand(const CtlOptions& options);  // fru (without "update")

// "ok", or the threshold crossings / the discrete state of a sensor's reading
// bytes, for a record with event/reading type `eventType`.
std::string sensorStatus(uint8_t eventType, const std::string& readingBytes);
// The status of the sensor at `index` (1-based), read through GetListData.
std::string sensorStatusAt(int index);

}  // namespace osm::ctl
