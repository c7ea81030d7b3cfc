// SmbDevice: the access object over the SMBus and I/O-port driver, one primitive
// per driver request. No retries, no caching, no time-outs of its own: every
// register the libraries touch goes through exactly one of these calls.
//
// The device is carried by a backend chosen at open time from $OSM_SMB_DEVICE
// ("sim:PATH" for the board simulator, "linux" for real hardware); unset, the
// device does not open and every primitive fails.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "control_codes.h"
#include "device_backend.h"

namespace osm::hw {

class SmbDevice {
 public:
  SmbDevice();
  ~SmbDevice();
  SmbDevice(const SmbDevice&) = delete;
  SmbDevice& operator=(const SmbDevice&) = delete;

  // Opens the backend named by $OSM_SMB_DEVICE. An open device stays as it is.
  bool Open();
  // Opens the backend named by `setting` (see openDeviceBackend).
  bool Open(std::string_view setting);
  // Uses an already made backend (tests with a fake device).
  bool Open(std::unique_ptr<DeviceBackend> backend);
  bool Close();
  bool IsOpen() const { return opened_; }

  bool SmbusReadByte(uint8_t slave, uint8_t command, uint8_t& value);
  bool SmbusWriteByte(uint8_t slave, uint8_t command, uint8_t value);
  // Writes 0 to `number` first; sent even when the device is not open (and then fails).
  bool QueryBoardNumber(uint32_t& number);
  bool IndexedRead(uint32_t port, uint8_t index, uint8_t& value);
  bool IndexedWrite(uint32_t port, uint8_t index, uint8_t value);
  bool PortRead(uint32_t port, uint8_t mask, uint8_t& value);
  bool PortWrite(uint32_t port, uint8_t mask, uint8_t value);
  bool SmbusWriteByteAlt(uint8_t slave, uint8_t command, uint8_t value);
  bool ConfigReadDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t& value);

 private:
  bool request(ControlCode code, std::span<const uint8_t> input, std::span<uint8_t> output);

  std::unique_ptr<DeviceBackend> backend_;
  bool opened_ = false;
};

}  // namespace osm::hw
