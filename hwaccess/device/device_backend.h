// What carries a device-control request: the board simulator, real hardware,
// or a test's own fake device.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace osm::hw {

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Sends one request; true when the driver reports success. The reply is written
  // to `output` (at most output.size() bytes).
  virtual bool control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output) = 0;
};

// Opens a backend from its setting: "sim:PATH", "linux" or "host" (the running
// machine's kernel hardware monitors, no bus or port request). Anything else, an empty
// setting included, opens nothing.
std::unique_ptr<DeviceBackend> openDeviceBackend(std::string_view setting);

}  // namespace osm::hw
