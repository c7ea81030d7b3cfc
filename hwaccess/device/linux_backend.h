// Backend on real Linux hardware: SMBus through i2c-dev, port I/O through
// /dev/port, PCI configuration through sysfs and the board number from the DMI
// board name through a map file. Only ever used when chosen explicitly.
#pragma once

#include <memory>

#include "device_backend.h"

namespace osm::hw {

std::unique_ptr<DeviceBackend> openLinuxBackend();

}  // namespace osm::hw
