/*
 * Turns each SmbDevice primitive into one fixed-size request buffer, laid out by request_layout.h,
 * and passes it with a reply buffer to the backend chosen at open. Every primitive goes through
 * request, which refuses while no backend is held. Replies reach the caller's output only when the
 * backend reports success; QueryBoardNumber is the exception and zeroes its output before asking.
 */
#include "smb_device.h"

#include <array>
#include <cstdlib>
#include <string>

#include "host_backend.h"
#include "linux_backend.h"
#include "request_layout.h"
#include "sim_backend.h"

namespace osm::hw {

// Unknown or empty settings give nullptr, so Open fails; a sim: prefix passes the rest as the
// socket path, so sim:/tmp/s gives /tmp/s.
std::unique_ptr<DeviceBackend> openDeviceBackend(std::string_view setting) {
  if (setting.starts_with("sim:")) return openSimBackend(std::string(setting.substr(4)));
  if (setting == "linux") return openLinuxBackend();
  if (setting == "host") return openHostBackend();
  return nullptr;
}

SmbDevice::SmbDevice() = default;
SmbDevice::~SmbDevice() = default;

bool SmbDevice::Open() {
  const char* setting = std::getenv("OSM_SMB_DEVICE");
  // An unset variable becomes the empty setting, which openDeviceBackend rejects.
  return Open(std::string_view(setting ? setting : ""));
}

bool SmbDevice::Open(std::string_view setting) {
  // Checked before a backend is made, so an open device does not connect to a second target.
  if (opened_ && backend_) return true;
  return Open(openDeviceBackend(setting));
}

bool SmbDevice::Open(std::unique_ptr<DeviceBackend> backend) {
  // When the device is already open, the passed backend is destroyed on return and the first one
  // stays.
  if (opened_ && backend_) return true;
  backend_ = std::move(backend);
  opened_ = backend_ != nullptr;
  return opened_;
}

bool SmbDevice::Close() {
  backend_.reset();
  opened_ = false;
  return true;
}

bool SmbDevice::request(ControlCode code, std::span<const uint8_t> input, std::span<uint8_t> output) {
  if (!opened_ || !backend_) return false;
  return backend_->control(static_cast<uint32_t>(code), input, output);
}

using namespace layout;

bool SmbDevice::SmbusReadByte(uint8_t slave, uint8_t command, uint8_t& value) {
  std::array<uint8_t, 4> in{}, out{};
  in[smbus::kSlave] = slave;
  in[smbus::kCommand] = command;
  if (!request(ControlCode::SmbusReadByte, in, out)) return false;
  value = out[reply::kData];
  return true;
}

bool SmbDevice::SmbusWriteByte(uint8_t slave, uint8_t command, uint8_t value) {
  std::array<uint8_t, 4> in{}, out{};
  in[smbus::kSlave] = slave;
  in[smbus::kCommand] = command;
  in[smbus::kValue] = value;
  return request(ControlCode::SmbusWriteByte, in, out);
}

bool SmbDevice::SmbusWriteByteAlt(uint8_t slave, uint8_t command, uint8_t value) {
  std::array<uint8_t, 4> in{}, out{};
  in[smbus::kSlave] = slave;
  in[smbus::kCommand] = command;
  in[smbus::kValue] = value;
  return request(ControlCode::SmbusWriteByteAlt, in, out);
}

bool SmbDevice::QueryBoardNumber(uint32_t& number) {
  std::array<uint8_t, 4> in{}, out{};
  // Zeroed before the request, so any failure, including a closed device, leaves 0 rather than the
  // caller's old value.
  number = 0;
  if (!request(ControlCode::QueryBoardNumber, in, out)) return false;
  number = getU32(out, reply::kData);
  return true;
}

bool SmbDevice::IndexedRead(uint32_t port, uint8_t index, uint8_t& value) {
  std::array<uint8_t, 8> in{};
  std::array<uint8_t, 4> out{};
  in[indexed::kIndex] = index;
  putU32(in, indexed::kPort, port);
  if (!request(ControlCode::IndexedRead, in, out)) return false;
  value = out[reply::kData];
  return true;
}

bool SmbDevice::IndexedWrite(uint32_t port, uint8_t index, uint8_t value) {
  std::array<uint8_t, 8> in{};
  std::array<uint8_t, 4> out{};
  in[indexed::kIndex] = index;
  in[indexed::kValue] = value;
  putU32(in, indexed::kPort, port);
  return request(ControlCode::IndexedWrite, in, out);
}

bool SmbDevice::PortRead(uint32_t port, uint8_t mask, uint8_t& value) {
  std::array<uint8_t, 8> in{};
  std::array<uint8_t, 4> out{};
  putU32(in, port::kPort, port);
  if (!request(ControlCode::PortRead, in, out)) return false;
  // The mask applies to the byte read: 0xFF read with mask 0x04 gives 0x04.
  value = out[reply::kData] & mask;
  return true;
}

bool SmbDevice::PortWrite(uint32_t port, uint8_t mask, uint8_t value) {
  std::array<uint8_t, 8> in{};
  std::array<uint8_t, 4> out{};
  putU32(in, port::kPort, port);
  // Only the masked bits are sent, and the mask itself is not in the buffer: 0xAB with mask 0x0F
  // writes 0x0B.
  in[port::kValue] = value & mask;
  return request(ControlCode::PortWrite, in, out);
}

bool SmbDevice::ConfigReadDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg, uint32_t& value) {
  std::array<uint8_t, 8> in{};
  // The reply buffer is 16 bytes, though only bytes 0..3 are decoded.
  std::array<uint8_t, 16> out{};
  in[pci::kBus] = bus;
  in[pci::kDevice] = device;
  in[pci::kFunction] = function;
  in[pci::kRegister] = reg;
  if (!request(ControlCode::ConfigReadDword, in, out)) return false;
  value = getU32(out, reply::kData);
  return true;
}

}  // namespace osm::hw
