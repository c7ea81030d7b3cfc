// Backend that carries each request over the simulated driver socket.
#pragma once

#include <memory>
#include <string>

#include "device_backend.h"

namespace osm::hw {

std::unique_ptr<DeviceBackend> openSimBackend(const std::string& socketPath);

}  // namespace osm::hw
