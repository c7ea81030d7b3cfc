// Backend of the running machine's own board ("host"): its sensors are read
// through the kernel's hardware monitors, so no SMBus or port request is ever
// carried. It reports the host board number and refuses every other request.
#pragma once

#include <memory>

#include "device_backend.h"

namespace osm::hw {

std::unique_ptr<DeviceBackend> openHostBackend();

}  // namespace osm::hw
