/*
 * Performs single Super-I/O configuration steps through an index port: the enter keys and the exit
 * key are written to it, and registers go through the device's indexed read and write calls.
 * findSuperIo combines enter and the ID read to locate a chip among candidate ports.
 */
#include "superio.h"

namespace osm::hw {

bool SuperIo::enter() {
  // Short-circuits, so the second key byte is not sent if the first write fails.
  return device_.PortWrite(port_, 0xFF, superio::kEnterKey) && device_.PortWrite(port_, 0xFF, superio::kEnterKey);
}

// An empty key writes nothing and returns true.
bool SuperIo::enter(std::span<const uint8_t> key) {
  for (uint8_t byte : key) {
    if (!device_.PortWrite(port_, 0xFF, byte)) return false;
  }
  return true;
}

bool SuperIo::exit() { return device_.PortWrite(port_, 0xFF, superio::kExitKey); }

bool SuperIo::selectDevice(uint8_t logicalDevice) { return write(superio::kRegLogicalDevice, logicalDevice); }

bool SuperIo::read(uint8_t reg, uint8_t& value) const { return device_.IndexedRead(port_, reg, value); }

bool SuperIo::write(uint8_t reg, uint8_t value) const { return device_.IndexedWrite(port_, reg, value); }

bool SuperIo::readBase(uint16_t& base) const {
  uint8_t high = 0;
  uint8_t low = 0;
  if (!read(superio::kRegBaseHigh, high) || !read(superio::kRegBaseLow, low)) return false;
  // For example, high 0x02 and low 0x90 give 0x0290.
  base = static_cast<uint16_t>(high << 8 | low);
  return true;
}

std::optional<uint32_t> findSuperIo(SmbDevice& device, std::span<const uint32_t> ports, uint8_t chipId) {
  for (uint32_t port : ports) {
    SuperIo sio(device, port);
    uint8_t id = 0;
    // A failed enter, a failed read or a different ID moves on to the next port.
    if (sio.enter() && sio.read(superio::kRegChipId, id) && id == chipId) return port;
  }
  return std::nullopt;
}

}  // namespace osm::hw
