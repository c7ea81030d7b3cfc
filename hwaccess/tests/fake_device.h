// A device for tests that answers the driver requests from a few tables and
// keeps the log of every request (hwaccess/device/testing/recording_backend.h).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "control_codes.h"
#include "request_layout.h"
#include "smb_device.h"
#include "testing/recording_backend.h"

namespace osm::hw::testing {

// Answers the fake device gives. A test can change them after the device is made, because the
// handler shares this state.
struct FakeDeviceState {
  std::optional<uint32_t> boardNumber;
  std::map<uint32_t, uint8_t> ports;                        // PortRead answers; missing ports fail
  std::map<std::pair<uint32_t, uint8_t>, uint8_t> indexed;  // IndexedRead answers by (port, index)
  std::optional<uint32_t> configDword;
};

// Every request is logged by RecordingBackend and then answered by the handler. Reads look up the
// state and fail when it holds nothing. Every other code, writes included, succeeds without
// filling the output.
inline std::unique_ptr<DeviceBackend> makeFakeDevice(std::shared_ptr<FakeDeviceState> state,
                                                     std::shared_ptr<std::vector<RecordedRequest>> log) {
  using namespace layout;
  return std::make_unique<RecordingBackend>(
      std::move(log), [state](uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out) {
        switch (static_cast<ControlCode>(code)) {
          case ControlCode::QueryBoardNumber:
            // An unset board number makes the query fail.
            if (!state->boardNumber) return false;
            putU32(out, 0, *state->boardNumber);
            return true;
          case ControlCode::PortRead: {
            const auto it = state->ports.find(getU32(in, port::kPort));
            if (it == state->ports.end()) return false;
            out[0] = it->second;
            return true;
          }
          case ControlCode::IndexedRead: {
            // Keyed by both port and index, so the same index at 0x2E and 0x4E can give different
            // answers.
            const auto it = state->indexed.find({getU32(in, indexed::kPort), in[indexed::kIndex]});
            if (it == state->indexed.end()) return false;
            out[0] = it->second;
            return true;
          }
          case ControlCode::ConfigReadDword:
            if (!state->configDword) return false;
            putU32(out, 0, *state->configDword);
            return true;
          default:
            return true;
        }
      });
}

// A request as the test expects it: its code and input bytes.
struct Sent {
  // Compared field by field with the defaulted ==, so a test can compare whole vectors of
  // requests.
  ControlCode code;
  std::vector<uint8_t> input;
  bool operator==(const Sent&) const = default;
};

inline Sent portWrite(uint32_t port, uint8_t value) {
  // The port goes little-endian into bytes 0 and 1 and the value into byte 4, so portWrite(0x2E,
  // 0x87) is {0x2E, 0, 0, 0, 0x87, 0, 0, 0}.
  return {ControlCode::PortWrite, {static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), 0, 0, value, 0, 0, 0}};
}
inline Sent portRead(uint32_t port) {
  return {ControlCode::PortRead, {static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), 0, 0, 0, 0, 0, 0}};
}
inline Sent indexedWrite(uint32_t port, uint8_t index, uint8_t value) {
  // Indexed requests put index and value first and the port in bytes 4 and 5, the reverse of port
  // requests.
  return {ControlCode::IndexedWrite, {index, value, 0, 0, static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), 0, 0}};
}
inline Sent indexedRead(uint32_t port, uint8_t index) {
  return {ControlCode::IndexedRead, {index, 0, 0, 0, static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), 0, 0}};
}

inline std::vector<Sent> sentRequests(const std::vector<RecordedRequest>& log, bool withoutBoardQueries = true) {
  std::vector<Sent> sent;
  for (const auto& request : log) {
    // Board-number queries are dropped by default, so expectations list only the hardware traffic.
    if (withoutBoardQueries && request.code == static_cast<uint32_t>(ControlCode::QueryBoardNumber)) continue;
    sent.push_back({static_cast<ControlCode>(request.code), request.input});
  }
  return sent;
}

}  // namespace osm::hw::testing
