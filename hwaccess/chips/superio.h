// Super-I/O configuration access over an index/data port pair (0x2E/0x2F or
// 0x4E/0x4F): enter configuration mode, select a logical device, read and write
// its configuration registers, leave. Each call is one step that the caller
// sequences; nothing here leaves configuration mode on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "smb_device.h"

namespace osm::hw {

namespace superio {
constexpr uint32_t kPrimaryPort = 0x2E;
constexpr uint32_t kSecondaryPort = 0x4E;
constexpr uint8_t kEnterKey = 0x87;  // written twice
constexpr uint8_t kExitKey = 0xAA;
constexpr uint8_t kRegLogicalDevice = 0x07;
constexpr uint8_t kRegChipId = 0x20;
constexpr uint8_t kRegActivate = 0x30;  // bit 0
constexpr uint8_t kRegBaseHigh = 0x60;
constexpr uint8_t kRegBaseLow = 0x61;
}  // namespace superio

class SuperIo {
 public:
  explicit SuperIo(SmbDevice& device, uint32_t port = superio::kPrimaryPort) : device_(device), port_(port) {}

  uint32_t port() const { return port_; }
  // The standard key: 0x87 twice to the index port.
  bool enter();
  // A chip-specific key, each byte written to the index port in order.
  bool enter(std::span<const uint8_t> key);
  bool exit();
  bool selectDevice(uint8_t logicalDevice);
  bool read(uint8_t reg, uint8_t& value) const;
  bool write(uint8_t reg, uint8_t value) const;
  // The selected logical device's I/O base from 0x60 (high) and 0x61 (low).
  bool readBase(uint16_t& base) const;

 private:
  SmbDevice& device_;
  uint32_t port_;
};

// Enters configuration mode at each port in turn and reads the chip identification
// register; the first port whose chip answers `chipId` is returned, still in
// configuration mode. A port that did not answer is left as it is.
std::optional<uint32_t> findSuperIo(SmbDevice& device, std::span<const uint32_t> ports, uint8_t chipId);

}  // namespace osm::hw
