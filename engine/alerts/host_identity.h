// This machine's name and first IPv4 address, for the host part of alert lines.
#pragma once

#include "alert_text.h"

namespace osm::engine {

HostIdentity lookUpHostIdentity();

}  // namespace osm::engine
