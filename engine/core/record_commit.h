// Handing the engine's records back to the hardware access library: every
// record, newest first as the engine's list runs, then the library writes them
// (its board configuration file). The CommitSDR procedure and automatic fan
// control's threshold changes both commit so.
#pragma once

#include <vector>

#include "hardware_library_binding.h"
#include "record_list.h"

namespace osm::engine {

// `records` in reading order; the caller holds the record lock or a copy.
// finalizeSdrEdit's result (0 when the library is not bound).
int commitRecords(HardwareLibraryBinding& hw, const std::vector<Record>& records);

}  // namespace osm::engine
