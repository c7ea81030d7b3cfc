// Super-I/O configuration space access through the index/data pair at 0x2E/0x2F
// (or 0x4E/0x4F): enter with the key 0x87 0x87, select a logical device through
// register 0x07, read and write configuration registers, leave with 0xAA.
#pragma once

#include <cstdint>

namespace osm::hw {

class SmbDevice;

namespace superio {

constexpr uint32_t kPrimaryPort = 0x2E;
constexpr uint32_t kSecondaryPort = 0x4E;
constexpr uint8_t kEnterKey = 0x87;
constexpr uint8_t kExitKey = 0xAA;
constexpr uint8_t kLogicalDeviceSelect = 0x07;
constexpr uint8_t kChipId = 0x20;
constexpr uint8_t kActivate = 0x30;
constexpr uint8_t kBaseHigh = 0x60;
constexpr uint8_t kBaseLow = 0x61;

// Writes the entry key twice; true when both writes succeeded.
bool enterConfigMode(SmbDevice& device, uint32_t port = kPrimaryPort);
bool leaveConfigMode(SmbDevice& device, uint32_t port = kPrimaryPort);
bool selectLogicalDevice(SmbDevice& device, uint8_t logicalDevice, uint32_t port = kPrimaryPort);
bool readConfig(SmbDevice& device, uint8_t reg, uint8_t& value, uint32_t port = kPrimaryPort);
bool writeConfig(SmbDevice& device, uint8_t reg, uint8_t value, uint32_t port = kPrimaryPort);

}  // namespace superio
}  // namespace osm::hw
