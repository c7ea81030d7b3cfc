// How a driver reaches its chip's registers: over SMBus at a slave address, or
// through an LPC address/data port pair. Both offer the same read/write/modify
// calls so the register sequences of a driver read the same for either bus.
#pragma once

#include <cstdint>

#include "smb_device.h"

namespace osm::hw {

struct SmbusRegisters {
  SmbDevice& device;
  uint8_t slave;

  bool read(uint8_t reg, uint8_t& value) const { return device.SmbusReadByte(slave, reg, value); }
  bool write(uint8_t reg, uint8_t value) const { return device.SmbusWriteByte(slave, reg, value); }
};

// Registers behind an address port (the data port is the next one).
struct IndexedRegisters {
  SmbDevice& device;
  uint32_t port;

  bool read(uint8_t reg, uint8_t& value) const { return device.IndexedRead(port, reg, value); }
  bool write(uint8_t reg, uint8_t value) const { return device.IndexedWrite(port, reg, value); }
};

// Read-modify-write: the register becomes (value AND keep) OR set.
template <class Registers>
bool modifyRegister(const Registers& regs, uint8_t reg, uint8_t keep, uint8_t set) {
  uint8_t value = 0;
  return regs.read(reg, value) && regs.write(reg, static_cast<uint8_t>((value & keep) | set));
}

// Read-modify-write of an I/O port (full-byte transfers); the write is skipped when
// the read fails.
inline bool modifyPort(SmbDevice& device, uint32_t port, uint8_t keep, uint8_t set) {
  uint8_t value = 0;
  return device.PortRead(port, 0xFF, value) && device.PortWrite(port, 0xFF, static_cast<uint8_t>((value & keep) | set));
}

}  // namespace osm::hw
