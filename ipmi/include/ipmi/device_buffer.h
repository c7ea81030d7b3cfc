// The request and response buffers of the BMC device's request control code:
// what every transport carries, whatever carries it.
//
// Request: responder address (always 20h, the BMC), netFn << 2 with LUN 0, the
// command, then the request data. Response: three header bytes nobody reads,
// the completion code, then the response data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ipmi/commands.h"

namespace osm::ipmi::device {

inline constexpr uint32_t kProbeCode = 0x222A80;
inline constexpr uint32_t kRequestCode = 0x222A84;

inline constexpr uint8_t kBmcAddress = 0x20;

namespace request {
inline constexpr std::size_t kResponder = 0;
inline constexpr std::size_t kNetFnLun = 1;
inline constexpr std::size_t kCommand = 2;
inline constexpr std::size_t kData = 3;
}  // namespace request

namespace response {
inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kCompletionCode = 3;
inline constexpr std::size_t kData = 4;
}  // namespace response

// Output capacities the two callers pass.
inline constexpr std::size_t kEngineCapacity = 35;
inline constexpr std::size_t kFirmwareLibraryCapacity = 128;

inline std::vector<uint8_t> encodeRequest(Command command, std::span<const uint8_t> data = {}) {
  std::vector<uint8_t> bytes{kBmcAddress, static_cast<uint8_t>(command.netFn << 2), command.cmd};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

inline Command commandOf(std::span<const uint8_t> requestBytes) {
  return {static_cast<uint8_t>(requestBytes[request::kNetFnLun] >> 2), requestBytes[request::kCommand]};
}

// Header bytes: the responder's address, netFn+1 (the response netFn) and the command.
inline std::vector<uint8_t> encodeResponse(Command command, uint8_t completionCode, std::span<const uint8_t> data = {}) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>((command.netFn + 1) << 2), kBmcAddress, command.cmd, completionCode};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

}  // namespace osm::ipmi::device
