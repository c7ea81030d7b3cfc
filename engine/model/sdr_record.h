// The engine keeps sensor data records as raw bytes exactly as the source gave
// them; their layout (field offsets, accessors that read a field past a short
// record's end as 0, the ID string) is the IPMI layout library's.
#pragma once

#include "ipmi/sdr_record.h"

namespace osm::engine {
namespace sdr = ::osm::ipmi::sdr;
}  // namespace osm::engine
