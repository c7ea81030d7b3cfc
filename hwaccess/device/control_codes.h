// Device-control request codes of the SMBus and I/O-port access driver.
//
// Codes are formed the standard way from device type 0x22, a function number,
// buffered method and any access: (0x22 << 16) + 4 * function. Function 0x999
// is not used by the driver.
#pragma once

#include <cstdint>

namespace osm::hw {

constexpr uint32_t controlCode(uint32_t function) { return (0x22u << 16) + 4u * function; }

enum class ControlCode : uint32_t {
  SmbusReadByte = controlCode(0x992),
  SmbusWriteByte = controlCode(0x993),
  QueryBoardNumber = controlCode(0x994),
  IndexedRead = controlCode(0x995),
  IndexedWrite = controlCode(0x996),
  PortRead = controlCode(0x997),
  PortWrite = controlCode(0x998),
  SmbusWriteByteAlt = controlCode(0x99A),
  ConfigReadDword = controlCode(0x99B),
};

static_assert(static_cast<uint32_t>(ControlCode::SmbusReadByte) == 0x222648);
static_assert(static_cast<uint32_t>(ControlCode::ConfigReadDword) == 0x22266C);

// Sizes of the request (input) and reply (output) buffers of each request.
struct RequestShape {
  uint16_t inputSize;
  uint16_t outputSize;
};

constexpr RequestShape requestShape(ControlCode code) {
  switch (code) {
    case ControlCode::SmbusReadByte:
    case ControlCode::SmbusWriteByte:
    case ControlCode::SmbusWriteByteAlt:
    case ControlCode::QueryBoardNumber:
      return {4, 4};
    case ControlCode::IndexedRead:
    case ControlCode::IndexedWrite:
    case ControlCode::PortRead:
    case ControlCode::PortWrite:
      return {8, 4};
    case ControlCode::ConfigReadDword:
      return {8, 16};
  }
  return {0, 0};
}

}  // namespace osm::hw
