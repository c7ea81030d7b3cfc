/*
 * Thin wrappers that turn Super-I/O configuration steps into SmbDevice port and indexed reads and
 * writes, each returning whether the device call succeeded.
 */
#include "super_io.h"

#include "smb_device.h"

namespace osm::hw::superio {

bool enterConfigMode(SmbDevice& device, uint32_t port) {
  // The && skips the second key write once the first fails.
  return device.PortWrite(port, 0xFF, kEnterKey) && device.PortWrite(port, 0xFF, kEnterKey);
}

bool leaveConfigMode(SmbDevice& device, uint32_t port) { return device.PortWrite(port, 0xFF, kExitKey); }

bool selectLogicalDevice(SmbDevice& device, uint8_t logicalDevice, uint32_t port) {
  return device.IndexedWrite(port, kLogicalDeviceSelect, logicalDevice);
}

bool readConfig(SmbDevice& device, uint8_t reg, uint8_t& value, uint32_t port) {
  return device.IndexedRead(port, reg, value);
}

bool writeConfig(SmbDevice& device, uint8_t reg, uint8_t value, uint32_t port) {
  return device.IndexedWrite(port, reg, value);
}

}  // namespace osm::hw::superio
