// Byte layouts of the driver's request and reply buffers: one encoder per request
// and one decoder per reply, with offsets named after the fields. The board
// simulator decodes the same buffers with the same definitions.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace osm::hw::layout {

inline void putU32(std::span<uint8_t> out, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t getU32(std::span<const uint8_t> in, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{in[offset + i]} << (8 * i);
  return value;
}

// SmbusReadByte / SmbusWriteByte / SmbusWriteByteAlt: [0] slave, [1] command,
// [2] value (writes only), [3] reserved.
namespace smbus {
constexpr size_t kSlave = 0, kCommand = 1, kValue = 2;
}
// IndexedRead / IndexedWrite: [0] index, [1] value (0 for reads), [2..3] reserved,
// [4..7] port.
namespace indexed {
constexpr size_t kIndex = 0, kValue = 1, kPort = 4;
}
// PortRead / PortWrite: [0..3] port, [4] value (0 for reads), [5..7] reserved.
namespace port {
constexpr size_t kPort = 0, kValue = 4;
}
// ConfigReadDword: [0] bus, [1] device, [2] function, [3] register, [4..7] 0.
namespace pci {
constexpr size_t kBus = 0, kDevice = 1, kFunction = 2, kRegister = 3;
}
// Replies: [0] the data byte, or [0..3] a little-endian u32.
namespace reply {
constexpr size_t kData = 0;
}

}  // namespace osm::hw::layout
